/*
 * Turns the argument list into a CliOptions and refuses combinations that make no sense.
 * ParseCommandLine walks the arguments once, passing structured values to the small Parse
 * functions and setting aside arguments that are not options. When the walk is done, CheckBatch
 * and CheckModes compare the collected settings with each other, so the order in which options
 * were given does not matter to them. Failures leave as EUsageError; whether a file, locale or
 * report option exists is not looked at here.
 */
#include "cli/cli_options.h"

#include <cstdlib>

#include <rtfreport/platform/ustring.h>

namespace rtfreport::cli {

// Limits told here are enforced by the ParseInt calls in ParseCommandLine, such as 1 to 2400 for
// --ppi, so the text and the calls have to change together.
const char kUsage[] =
    "usage: rtfreport [options] TEMPLATE\n"
    "       rtfreport --dump|--check [options] TEMPLATE\n"
    "       rtfreport --eval EXPR [options]\n"
    "       rtfreport --each DATASET -o PATTERN [options] TEMPLATE\n"
    "\n"
    "Fills the RTF template TEMPLATE with data and writes the report.\n"
    "\n"
    "  -o FILE                 write the report to FILE ('-': standard output);\n"
    "                          default: the template's name with \".doc\", here\n"
    "  -d NAME=SOURCE          add a dataset named NAME from SOURCE; the first is\n"
    "                          position 0, alias A. SOURCE is one of\n"
    "                            FILE.csv  FILE.json\n"
    "                            FILE.db|.sqlite|.sqlite3?table=TABLE  (or ?sql=QUERY)\n"
    "                            FILE.mdb|.accdb?table=TABLE\n"
    "                            postgresql://[USER@]HOST/DB?table=TABLE  (or &sql=)\n"
    "                          and may end with &master=M&link=FIELD (or\n"
    "                          link=MASTERFIELD:DETAILFIELD; ?master= after a file):\n"
    "                          only the rows matching dataset M's current record,\n"
    "                          M given by an earlier -d\n"
    "  -v NAME=VALUE           create a string variable\n"
    "  -v NAME:TYPE=VALUE      TYPE number, boolean, date (YYYY-MM-DD) or\n"
    "                          datetime (YYYY-MM-DDThh:mm:ss)\n"
    "  --option NAME           set a report option (qoClearMissedFields, ...)\n"
    "  --no-option NAME        clear a report option\n"
    "  --true TEXT             text printed for true (default True)\n"
    "  --false TEXT            text printed for false (default False)\n"
    "  --lang N                language number written before values (default: that\n"
    "                          of --locale, or of the environment)\n"
    "  --charset N             charset of the report's fonts (default 1)\n"
    "  --unicode               write characters beyond the code page as \\u\n"
    "  --codepage N            code page of template and output: 874, 932, 936, 949,\n"
    "                          950 or 1250-1258 (default: the one the template\n"
    "                          declares, else 1252)\n"
    "  --ppi N                 the screen resolution pictures are measured against,\n"
    "                          in pixels per inch, 1 to 2400 (default 96)\n"
    "  --locale NAME           locale of numbers and dates, e.g. en_US, de_DE\n"
    "                          (default: the environment's)\n"
    "  --open                  open the report with the desktop's application\n"
    "  --dump                  compile only and print the command stream, one\n"
    "                          command a line (offset, command, position, payload)\n"
    "  --check                 compile only, write nothing; warn about variables,\n"
    "                          fields and functions the template names that the\n"
    "                          given variables, datasets and functions lack\n"
    "  --eval EXPR             print the value and type of the keyword text EXPR\n"
    "                          (e.g. 'A.Price * 1.2'), fields on each dataset's\n"
    "                          first record; no template\n"
    "  --each DATASET          batch: one report per record of DATASET, which holds\n"
    "                          only that record in its report; -o gives the\n"
    "                          names: {FIELD} or {DATASET.FIELD} a field of the\n"
    "                          record, {#} its number from 1, {{ and }} braces\n"
    "                          (see docs/batch.md)\n"
    "  --jobs N                batch: reports made at once (default: the cores)\n"
    "  --shard I/N             batch: only the records whose number from 0 leaves\n"
    "                          I when divided by N (0 <= I < N)\n"
    "  --fail-fast             batch: stop at the first report that fails\n"
    "  --help                  show this text\n"
    "  --version               show the version\n"
    "\n"
    "Exit status: 0 success, 1 the report failed (batch: one or more), 2 usage or\n"
    "data source error (nothing written).\n";

namespace {

// Reads a decimal number from lo to hi, both included; `option` serves only the message.
int ParseInt(const std::string& option, const std::string& text, int lo, int hi) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // strtol returns 0 for an empty text with end at the terminator, so emptiness is tested apart;
  // for "12x" it returns 12 with end on the x. A number too large for long comes back as the
  // largest long, which is above the upper limits used here, so it is refused too.
  if (text.empty() || *end != '\0' || v < lo || v > hi)
    throw EUsageError(FromUtf8(option + " expects a whole number from " + std::to_string(lo) +
                               " to " + std::to_string(hi) + ", not '" + text + "'"));
  return static_cast<int>(v);
}

// Splits at the first '=' and looks for a type only to the left of it, so colons and further '='
// signs in the value are kept: "start=10:30" is the string variable start with the value 10:30. An
// empty value is allowed, an empty name is not.
VariableArg ParseVariable(const std::string& text) {
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0)
    throw EUsageError(FromUtf8("-v expects NAME=VALUE or NAME:TYPE=VALUE, not '" + text + "'"));
  VariableArg v;
  std::string left = text.substr(0, eq);
  v.value = text.substr(eq + 1);
  // The last colon parts the type, so "a:b:number=5" names the variable a:b. A colon on the left
  // demands a known type; "a:=5" fails with an empty one.
  size_t colon = left.rfind(':');
  if (colon != std::string::npos) {
    v.name = left.substr(0, colon);
    v.type = left.substr(colon + 1);
    if (v.type != "number" && v.type != "boolean" && v.type != "date" && v.type != "datetime" &&
        v.type != "string")
      throw EUsageError(FromUtf8("-v: unknown type '" + v.type +
                                 "' (string, number, boolean, date or datetime)"));
    // A plain string is stored as the empty type, which CreateVariables tests for; left as
    // "string" it would fall through to the last branch there and be read as a date.
    if (v.type == "string") v.type.clear();
  } else {
    v.name = left;
  }
  // Catches ":number=5", which the test for a leading '=' lets through.
  if (v.name.empty()) throw EUsageError(FromUtf8("-v: empty variable name in '" + text + "'"));
  return v;
}

ShardArg ParseShard(const std::string& text) {
  const size_t slash = text.find('/');
  const auto fail = [&] {
    return EUsageError(FromUtf8("--shard expects I/N with 0 <= I < N, not '" + text + "'"));
  };
  if (slash == std::string::npos) throw fail();
  ShardArg shard;
  try {
    shard.index = ParseInt("--shard", text.substr(0, slash), 0, 1000000);
    shard.count = ParseInt("--shard", text.substr(slash + 1), 1, 1000000);
  } catch (const EUsageError&) {
    // Replaces ParseInt's message about a single number by the one that shows the whole I/N form.
    throw fail();
  }
  // Indexes count from 0: 2/3 is the last of three slices and 3/3 is none.
  if (shard.index >= shard.count) throw fail();
  return shard;
}

// Only the first '=' splits, since a source may have its own: "sales=shop.db?table=orders" gives
// the name sales and the source shop.db?table=orders. Unlike a variable's value, the source must
// not be empty.
DataSetArg ParseDataSet(const std::string& text) {
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
    throw EUsageError(FromUtf8("-d expects NAME=SOURCE, not '" + text + "'"));
  return DataSetArg{text.substr(0, eq), text.substr(eq + 1)};
}

// --dump, --check and --eval write no report: one of them at a time, and
// none with the options that only make sense for a report file.
void CheckModes(const CliOptions& o, const std::vector<std::string>& positional) {
  // Filled in a fixed order, so the messages do not depend on the order of the arguments.
  std::vector<std::string> modes;
  if (o.dump) modes.push_back("--dump");
  if (o.check) modes.push_back("--check");
  if (o.eval) modes.push_back("--eval");
  if (modes.empty()) return;
  if (modes.size() > 1)
    throw EUsageError(FromUtf8(modes[0] + " and " + modes[1] + " cannot be used together"));
  if (o.output)
    throw EUsageError(FromUtf8(modes[0] + " writes no report: -o cannot be used with it"));
  if (o.open)
    throw EUsageError(FromUtf8(modes[0] + " writes no report: --open cannot be used with it"));
  // Only --eval does without a template; for --dump and --check ParseCommandLine asks for one
  // afterwards.
  if (o.eval && !positional.empty())
    throw EUsageError(FromUtf8("--eval takes no template, got '" + positional[0] + "'"));
}

// The batch options belong to --each, which writes files named by -o and
// nothing else.
void CheckBatch(const CliOptions& o) {
  if (!o.each) {
    // Names the first of the three that is set, in this order: --fail-fast with --jobs 4 is told
    // as --jobs.
    const char* batchOnly = o.jobs       ? "--jobs"
                            : o.shard    ? "--shard"
                            : o.failFast ? "--fail-fast"
                                         : nullptr;
    if (batchOnly != nullptr)
      throw EUsageError(
          FromUtf8(std::string(batchOnly) + " belongs to a batch: give --each DATASET"));
    return;
  }
  if (o.dump || o.check || o.eval)
    throw EUsageError(FromUtf8(std::string(o.dump    ? "--dump"
                                           : o.check ? "--check"
                                                     : "--eval") +
                               " and --each cannot be used together"));
  if (!o.output)
    throw EUsageError(u"--each needs -o PATTERN, the names of the reports (e.g. 'out/{#}.doc')");
  if (*o.output == "-")
    throw EUsageError(u"--each writes one file per record: -o - cannot be used with it");
  if (o.open) throw EUsageError(u"--open cannot be used with --each");
}

}  // namespace

// Options and the template may be mixed in any order. A single-valued option given again replaces
// its earlier value, while -d, -v and the report options pile up in the order given, which matters
// to datasets because their positions follow it.
CliOptions ParseCommandLine(const std::vector<std::string>& args) {
  CliOptions o;
  std::vector<std::string> positional;
  bool endOfOptions = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // A lone "-" is no option, and after "--" nothing is, so a template whose name starts with a
    // dash can be given as "-- -x.rtf".
    if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      endOfOptions = true;
      continue;
    }
    // "--name=value" is the same as "--name value".
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      // Cuts at the first '=' only: "--var=n:number=5" becomes --var with the value n:number=5.
      // Short options are not cut, so "-o=x" is an unknown option.
      size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
    }
    // Takes the inline value or else moves i on to the next argument, so an option must call it
    // only once. The next argument is taken whatever it looks like, which is how "-o -" works.
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw EUsageError(FromUtf8(arg + " expects a value"));
      return args[++i];
    };
    // Options without a value call this, so that "--dump=no" is refused rather than read as
    // --dump.
    auto flag = [&] {
      if (inlineValue) throw EUsageError(FromUtf8(arg + " takes no value"));
    };
    if (arg == "-h" || arg == "--help") {
      flag();
      o.help = true;
    } else if (arg == "--version") {
      flag();
      o.version = true;
    } else if (arg == "-o" || arg == "--output") {
      o.output = value();
    } else if (arg == "-d" || arg == "--data") {
      o.dataSets.push_back(ParseDataSet(value()));
    } else if (arg == "-v" || arg == "--var") {
      o.variables.push_back(ParseVariable(value()));
    } else if (arg == "--option" || arg == "--no-option") {
      o.options.push_back(OptionArg{value(), arg == "--option"});
    } else if (arg == "--true") {
      o.trueValue = value();
    } else if (arg == "--false") {
      o.falseValue = value();
    } else if (arg == "--lang") {
      // The limit fits the uint16_t that ApplySettings casts to, as 255 fits the uint8_t for
      // --charset.
      o.lang = ParseInt(arg, value(), 0, 65535);
    } else if (arg == "--charset") {
      o.charset = ParseInt(arg, value(), 0, 255);
    } else if (arg == "--codepage") {
      // Only the range is tested here; ApplySettings turns the report's refusal of a page into a
      // usage error.
      o.codePage = ParseInt(arg, value(), 0, 65535);
    } else if (arg == "--ppi") {
      o.pixelsPerInch = ParseInt(arg, value(), 1, 2400);
    } else if (arg == "--unicode") {
      flag();
      o.unicode = true;
    } else if (arg == "--locale") {
      o.locale = value();
    } else if (arg == "--open") {
      flag();
      o.open = true;
    } else if (arg == "--dump") {
      flag();
      o.dump = true;
    } else if (arg == "--check") {
      flag();
      o.check = true;
    } else if (arg == "--eval") {
      // An optional tells an empty text from an absent option, so "--eval=" still selects the
      // mode.
      o.eval = value();
    } else if (arg == "--each") {
      o.each = value();
    } else if (arg == "--jobs") {
      o.jobs = ParseInt(arg, value(), 1, 4096);
    } else if (arg == "--shard") {
      o.shard = ParseShard(value());
    } else if (arg == "--fail-fast") {
      flag();
      o.failFast = true;
    } else {
      throw EUsageError(FromUtf8("unknown option " + arg + " (see rtfreport --help)"));
    }
  }
  // Asking for help or the version skips the checks below, template included, but an unknown
  // option or a bad value has already thrown in the loop.
  if (o.help || o.version) return o;
  // Goes first so that --dump with --each is told as that pair; CheckModes would blame the -o that
  // a batch needs.
  CheckBatch(o);
  CheckModes(o, positional);
  if (o.eval) return o;
  if (positional.empty()) throw EUsageError(u"no template given (see rtfreport --help)");
  if (positional.size() > 1)
    throw EUsageError(
        FromUtf8("one template expected, got '" + positional[0] + "' and '" + positional[1] + "'"));
  o.templatePath = positional[0];
  // Without -o the report goes to a file named after the template, so only an explicit "-" is
  // refused.
  if (o.open && o.output && *o.output == "-")
    throw EUsageError(u"--open cannot open a report written to standard output");
  return o;
}

}  // namespace rtfreport::cli
