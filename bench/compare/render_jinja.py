#!/usr/bin/env python3
"""Fills customers.rtf.j2 with a customers JSON file, as a Jinja2 user would.

usage: render_jinja.py DATA.json OUT.rtf

Writes the same report as rtfreport with --locale en_US --true Yes --false No:
RTF's special characters escaped, letters 128..255 as \\'XX, others as their
code page 1252 byte (or "?"), balances with two decimals, dates dd.mm.yyyy,
the total summed in whole cents so that no rounding creeps in.
"""
import json
import os
import sys

import jinja2

HERE = os.path.dirname(os.path.abspath(__file__))

# One translate table does all escaping; letters above 255 are left for the
# cp1252 encoder of the output (with "?" for those the page lacks).
RTF_TABLE = {ord("\\"): "\\\\", ord("{"): "\\{", ord("}"): "\\}",
             9: "\\tab ", 11: "\\line ", 12: "\\page ", 13: "\\par "}
RTF_TABLE.update({c: "\\'%02X" % c for c in range(128, 256)})


def rtf(value):
    return str(value).translate(RTF_TABLE)


def ffix(value):
    return "%.2f" % value


def ddmmyyyy(iso):
    return iso[8:10] + "." + iso[5:7] + "." + iso[0:4]


def yesno(value):
    return "Yes" if value else "No"


def cents(value):
    return round(value * 100)


def money(total_cents):
    sign = "-" if total_cents < 0 else ""
    whole, frac = divmod(abs(total_cents), 100)
    return "%s%d.%02d" % (sign, whole, frac)


def main():
    data_path, out_path = sys.argv[1], sys.argv[2]
    env = jinja2.Environment(loader=jinja2.FileSystemLoader(HERE), autoescape=False,
                             trim_blocks=True, keep_trailing_newline=True)
    env.filters.update(rtf=rtf, ffix=ffix, ddmmyyyy=ddmmyyyy, yesno=yesno, cents=cents,
                       money=money)
    template = env.get_template("customers.rtf.j2")
    with open(data_path, encoding="utf-8") as f:
        rows = json.load(f)
    template.stream(rows=rows).dump(out_path, encoding="cp1252", errors="replace")


if __name__ == "__main__":
    main()
