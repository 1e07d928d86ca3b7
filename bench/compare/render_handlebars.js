// Fills customers.rtf.hbs with a customers JSON file, as a handlebars user
// would; the same report as render_jinja.py.
//
// usage: node render_handlebars.js DATA.json OUT.rtf   (NODE_PATH finds handlebars)
'use strict';
const fs = require('fs');
const path = require('path');
const Handlebars = require('handlebars');

// The code page 1252 bytes of the letters above 255 that it has.
const CP1252 = new Map([
  [0x20AC, 0x80], [0x201A, 0x82], [0x0192, 0x83], [0x201E, 0x84], [0x2026, 0x85],
  [0x2020, 0x86], [0x2021, 0x87], [0x02C6, 0x88], [0x2030, 0x89], [0x0160, 0x8A],
  [0x2039, 0x8B], [0x0152, 0x8C], [0x017D, 0x8E], [0x2018, 0x91], [0x2019, 0x92],
  [0x201C, 0x93], [0x201D, 0x94], [0x2022, 0x95], [0x2013, 0x96], [0x2014, 0x97],
  [0x02DC, 0x98], [0x2122, 0x99], [0x0161, 0x9A], [0x203A, 0x9B], [0x0153, 0x9C],
  [0x017E, 0x9E], [0x0178, 0x9F],
]);
const SPECIAL = {'\\': '\\\\', '{': '\\{', '}': '\\}', '\t': '\\tab ', '\v': '\\line ',
                 '\f': '\\page ', '\r': '\\par '};

function rtf(value) {
  const s = String(value);
  let out = '';
  for (const ch of s) {
    const c = ch.codePointAt(0);
    if (SPECIAL[ch] !== undefined) out += SPECIAL[ch];
    else if (c < 128) out += ch;
    else if (c < 256) out += "\\'" + c.toString(16).toUpperCase().padStart(2, '0');
    else out += CP1252.has(c) ? String.fromCharCode(CP1252.get(c)) : '?';
  }
  return out;
}

function money(totalCents) {
  const sign = totalCents < 0 ? '-' : '';
  const a = Math.abs(totalCents);
  return sign + Math.floor(a / 100) + '.' + String(a % 100).padStart(2, '0');
}

Handlebars.registerHelper('rtf', rtf);
Handlebars.registerHelper('ffix', (v) => v.toFixed(2));
Handlebars.registerHelper('ddmmyyyy', (s) => s.slice(8, 10) + '.' + s.slice(5, 7) + '.' + s.slice(0, 4));
Handlebars.registerHelper('yesno', (v) => (v ? 'Yes' : 'No'));
Handlebars.registerHelper('money', money);

const [dataPath, outPath] = process.argv.slice(2);
const template = Handlebars.compile(
    fs.readFileSync(path.join(__dirname, 'customers.rtf.hbs'), 'utf8'), {noEscape: true});
const rows = JSON.parse(fs.readFileSync(dataPath, 'utf8'));
let totalCents = 0;
for (const r of rows) totalCents += Math.round(r.Balance * 100);
// Every character is below 256 now: latin1 writes each as its byte.
fs.writeFileSync(outPath, Buffer.from(template({rows, totalCents}), 'latin1'));
