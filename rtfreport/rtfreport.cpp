/*
 * Puts a small UTF-8 interface over the report engine. Values for variables and functions are
 * turned into engine types and back, with text recoded between UTF-8 and UTF-16. The engine, its
 * function list and the datasets live in one Impl; the setup calls change that state and a render
 * runs the engine over the collected datasets. Inside Guard a std::exception is rethrown as the
 * front Error. AddData hands the opener the engine's format settings and the datasets so far, so
 * Locale and master datasets belong before the data that depends on them.
 */
#include <charconv>
#include <cmath>
#include <ostream>

#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/error_report.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/rtfreport.h>
#include <rtfreport/sources/data_source.h>

namespace rtfreport::front {

namespace {

std::string What(const std::string& Kind, const std::string& Message, const std::string& Context) {
  std::string what = Kind + ": " + Message;
  if (!Context.empty()) what += " (" + Context + ")";
  return what;
}

TDateTime ToDateTime(const Date& D) {
  return EncodeDate(D.Year, D.Month, D.Day) + EncodeTime(D.Hour, D.Minute, D.Second, 0);
}

// Milliseconds are decoded but dropped, since Date counts whole seconds: 10:15:30.900 comes back
// as 10:15:30.
Date FromDateTime(TDateTime T) {
  Date d;
  int ms = 0;
  DecodeDate(T, d.Year, d.Month, d.Day);
  DecodeTime(T, d.Hour, d.Minute, d.Second, ms);
  return d;
}

// A function's argument as the engine hands it over: a variable or a
// field, read by its type.
Value ArgumentValue(const TQvUDFArg& Arg) {
  if (const TQvReportVariable* var = AsVariableArg(Arg)) {
    switch (var->DataType()) {
      case qvdtNumber:
        return static_cast<double>(var->AsFloat());
      case qvdtBoolean:
        return var->AsBoolean();
      case qvdtDateTime:
        return FromDateTime(var->AsDateTime());
      default:
        return ToUtf8(var->AsString());
    }
  }
  if (const TQvFieldArg* arg = AsFieldArg(Arg)) {
    const TField& field = *arg->Field;
    // A null field becomes the empty Value whatever its type. As then gives 0, empty text or false
    // for it, while As<Date> raises an Error.
    if (field.IsNull()) return Value();
    switch (FieldKindOf(field.DataType())) {
      case TFieldKind::fkInteger:
        return static_cast<double>(field.AsInteger());
      case TFieldKind::fkBoolean:
        return field.AsBoolean();
      case TFieldKind::fkFloat:
        // Dates and times share the float kind, so they are picked out by exact type first;
        // otherwise the function would receive a plain number instead of a Date.
        if (field.DataType() == TFieldType::ftDate || field.DataType() == TFieldType::ftTime ||
            field.DataType() == TFieldType::ftDateTime)
          return FromDateTime(field.AsDateTime());
        return field.AsFloat();
      default:
        return ToUtf8(field.AsString());
    }
  }
  return Value();
}

void StoreResult(const Value& V, TQvReportVariable& Result) {
  if (const double* n = std::get_if<double>(&V)) {
    Result.SetAsFloat(*n);
  } else if (const std::string* s = std::get_if<std::string>(&V)) {
    Result.SetAsString(FromUtf8(*s));
  } else if (const bool* b = std::get_if<bool>(&V)) {
    Result.SetAsBoolean(*b);
  } else if (const Date* d = std::get_if<Date>(&V)) {
    Result.SetAsDateTime(ToDateTime(*d));
  } else {
    // The empty Value, which is also what a void function yields, is stored as empty text.
    Result.SetAsString(u"");
  }
}

}  // namespace

// The base class is built before the members, so What still reads the strings whole before they
// are moved from.
Error::Error(std::string Kind, std::string Message, int32_t Position, std::string Context,
             std::string OpenBlock)
    : std::runtime_error(What(Kind, Message, Context)),
      FKind(std::move(Kind)),
      FMessage(std::move(Message)),
      FPosition(Position),
      FContext(std::move(Context)),
      FOpenBlock(std::move(OpenBlock)) {}

// Rethrows the exception in flight to sort it by type. An Error passes through unchanged, so
// nested guards do not wrap it twice. With no exception being handled, the bare throw ends the
// program through std::terminate.
Error CurrentError() {
  try {
    throw;
  } catch (const Error& e) {
    return e;
  } catch (...) {
    TErrorReport r = CurrentErrorReport();
    // A failure from outside the engine keeps its class name in the message: a std::out_of_range
    // saying "x" gets the message "std::out_of_range: x", and the position stays 0.
    if (r.Internal)
      return Error("std::exception",
                   r.ClassName.empty() ? r.Message : r.ClassName + ": " + r.Message);
    return Error(std::move(r.ClassName), std::move(r.Message), r.Position, std::move(r.Context),
                 std::move(r.OpenBlock));
  }
}

// Lives on the heap behind FImpl, so moving a Report leaves the address of Functions that Engine
// holds valid.
struct Report::Impl {
  VUdORO Engine;
  TQvUDFList Functions;
  std::vector<std::unique_ptr<TDataSet>> Owned;
  // Owned and borrowed datasets alike, in the order added; this is the list the engine runs over.
  std::vector<TDataSet*> DataSets;

  Impl() { Engine.SetUDFList(&Functions); }
  // Members are destroyed in reverse order, so Functions goes before Engine. Unhooking the list
  // first leaves the engine no pointer to a destroyed object.
  ~Impl() { Engine.SetUDFList(nullptr); }

  // Runs `Body`, turning whatever it raises into an Error.
  template <class F>
  void Guard(F&& Body) {
    try {
      Body();
    } catch (const std::exception&) {
      throw CurrentError();
    }
  }
};

Report::Report() : FImpl(std::make_unique<Impl>()) {}

Report::Report(const std::filesystem::path& Template) : Report() {
  FImpl->Guard([&] { FImpl->Engine.SetInFile(FromUtf8(Template.string())); });
}

// Defaulted here and not in the header, because unique_ptr needs the complete Impl to delete it.
Report::~Report() = default;
Report::Report(Report&&) noexcept = default;
Report& Report::operator=(Report&&) noexcept = default;

Report Report::FromBytes(std::string Rtf) {
  Report report;
  report.FImpl->Engine.SetTemplateBuffer(std::move(Rtf));
  return report;
}

Report& Report::Locale(const std::string& Name) {
  FImpl->Guard([&] {
    FImpl->Engine.SetFormatSettings(LocaleFormatSettings(Name));
    FImpl->Engine.SetLang(LocaleLanguageId(Name));
  });
  return *this;
}

Report& Report::AddData(const std::string& Name, const std::string& Source) {
  FImpl->Guard([&] {
    // A source that fails to open throws before either push_back, so no half-added dataset stays
    // behind. The raw pointer stored next survives growth of Owned, as only the unique_ptrs move,
    // not the datasets.
    FImpl->Owned.push_back(
        OpenDataSource(Source, FromUtf8(Name), FImpl->Engine.FormatSettings(), FImpl->DataSets));
    FImpl->DataSets.push_back(FImpl->Owned.back().get());
  });
  return *this;
}

Report& Report::AddData(TDataSet& DataSet) {
  FImpl->DataSets.push_back(&DataSet);
  return *this;
}

Report& Report::Set(const std::string& Name, Value V) {
  FImpl->Guard([&] {
    VUdORO& engine = FImpl->Engine;
    const std::u16string name = FromUtf8(Name);
    // A fresh variable each time: VarByName's shared view would be
    // re-pointed by the next lookup.
    if (engine.GetVarNumber(name) > 0) engine.FreeVar(name);
    if (const double* n = std::get_if<double>(&V)) {
      engine.CreateVar(name, *n);
    } else if (const std::string* s = std::get_if<std::string>(&V)) {
      engine.CreateVar(name, FromUtf8(*s));
    } else if (const bool* b = std::get_if<bool>(&V)) {
      engine.CreateVar(name, *b);
    } else if (const Date* d = std::get_if<Date>(&V)) {
      // A time of exactly 0:00:00 counts as no time and makes a date; 0:00:01 makes a date-time.
      const bool dateOnly = d->Hour == 0 && d->Minute == 0 && d->Second == 0;
      engine.CreateVar(name, ToDateTime(*d), dateOnly);
    } else {
      engine.CreateVar(name, u"");
    }
  });
  return *this;
}

Report& Report::DefineErased(const std::string& Name, Erased Fn) {
  FImpl->Guard([&] {
    TQvUDF& udf = FImpl->Functions.Functions().Add();
    try {
      udf.SetName(FromUtf8(Name));
    } catch (...) {
      // The entry is added before it is named, so when naming fails it must be taken out again, or
      // a function without its name and handler would stay in the list.
      FImpl->Functions.Functions().Delete(udf.Index());
      throw;
    }
    // Equal minimum and maximum ask for exactly Arity arguments. Invoke indexes the vector by
    // parameter position and does not check the count itself.
    udf.SetArgMinCount(static_cast<uint16_t>(Fn.Arity));
    udf.SetArgMaxCount(static_cast<uint16_t>(Fn.Arity));
    udf.SetResultType(udfrTQvReportVariable);
    // Runs at each call from the template: the arguments become Values, the erased function
    // converts them to its parameter types, and its result goes back into the engine's result
    // variable.
    udf.SetOnCalculate([call = std::move(Fn.Call)](TObject*, const TQvUDFArgs& Args, int32_t Count,
                                                   TQvUDFArg Result) {
      std::vector<Value> values;
      values.reserve(static_cast<size_t>(Count));
      for (int32_t i = 0; i < Count; ++i) values.push_back(ArgumentValue(Args[i]));
      const Value result = call(values);
      if (TQvReportVariable* var = AsVariableArg(Result)) StoreResult(result, *var);
    });
  });
  return *this;
}

void Report::Render(const std::filesystem::path& Out) {
  FImpl->Guard([&] {
    FImpl->Engine.SetOutFile(FromUtf8(Out.string()));
    FImpl->Engine.Execute(FImpl->DataSets);
  });
}

void Report::Render(std::ostream& Out) {
  // Rendered to memory first, so a render that fails leaves the stream untouched.
  const std::string bytes = Render();
  Out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!Out) throw Error("EIOError", "Cannot write the report to the stream");
}

std::string Report::Render() {
  TMemoryStream out;
  FImpl->Guard([&] { FImpl->Engine.ExecuteStream(FImpl->DataSets, out); });
  return out.Bytes();
}

VUdORO& Report::Engine() {
  return FImpl->Engine;
}

const std::vector<TDataSet*>& Report::DataSets() const {
  return FImpl->DataSets;
}

// --- Argument conversions -----------------------------------------------------

template <>
Value Report::As<Value>(const Value& V) {
  return V;
}

template <>
double Report::As<double>(const Value& V) {
  if (const double* n = std::get_if<double>(&V)) return *n;
  if (const bool* b = std::get_if<bool>(&V)) return *b ? 1 : 0;
  if (std::holds_alternative<std::monostate>(V)) return 0;
  if (const std::string* s = std::get_if<std::string>(&V)) {
    // "." as the decimal separator whatever the C locale (a Qt program sets
    // the user's), and the whole text or nothing.
    double n = 0;
    const char* end = s->data() + s->size();
    const auto [at, error] = std::from_chars(s->data(), end, n);
    // from_chars stops at the first character it cannot use, so the end test refuses "12abc" and
    // "1,5". Empty text and a leading plus sign come back as errors.
    if (error == std::errc() && at == end) return n;
    throw Error("EConvertError", "'" + *s + "' is not a valid floating point value");
  }
  // Every other alternative has been handled above, so only a Date is left.
  return static_cast<double>(ToDateTime(std::get<Date>(V)));
}

template <>
int Report::As<int>(const Value& V) {
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  return static_cast<int>(std::lround(As<double>(V)));
}

template <>
std::string Report::As<std::string>(const Value& V) {
  if (const std::string* s = std::get_if<std::string>(&V)) return *s;
  if (const double* n = std::get_if<double>(&V)) {
    // The shortest text that reads back as the same number.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, *n);
    // to_chars writes no terminating zero, so the string is built from the two pointers.
    return error == std::errc() ? std::string(text, end) : std::string();
  }
  if (const bool* b = std::get_if<bool>(&V)) return *b ? "True" : "False";
  if (const Date* d = std::get_if<Date>(&V)) {
    char text[32];
    // Year 2024, month 3, day 5 gives "2024-03-05"; the time of day is left out.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d->Year, d->Month, d->Day);
    return text;
  }
  return {};
}

template <>
bool Report::As<bool>(const Value& V) {
  if (const bool* b = std::get_if<bool>(&V)) return *b;
  if (const double* n = std::get_if<double>(&V)) return *n != 0;
  // The match is exact: empty text, "0", "False" and "false" are false, and other text is true,
  // "0.0" and "FALSE" included.
  if (const std::string* s = std::get_if<std::string>(&V))
    return !s->empty() && *s != "0" && *s != "False" && *s != "false";
  return false;
}

template <>
Date Report::As<Date>(const Value& V) {
  if (const Date* d = std::get_if<Date>(&V)) return *d;
  if (const double* n = std::get_if<double>(&V)) return FromDateTime(*n);
  // Text is not parsed as a date, even when written like one; it raises this Error, as do a truth
  // value and the empty Value.
  throw Error("EConvertError", "'" + As<std::string>(V) + "' is not a valid date");
}

}  // namespace rtfreport::front
