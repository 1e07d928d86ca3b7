/*
 * Evaluates one keyword text through the report and prints its value and type. RunEval hands the
 * cleaned text to EvaluateKeyword, whose callback has Describe turn the result into a line. The
 * line is written after the evaluation has returned, so an expression that throws prints nothing
 * to `out`.
 */
#include "cli/eval_command.h"

#include "cli/error_lines.h"
#include <rtfreport/engine/core/dataset_ops.h>
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// The text and type of an evaluated keyword.
std::string Describe(const TQvUDFArg& value) {
  if (const TQvReportVariable* var = AsVariableArg(value))
    return ToUtf8(var->AsString()) + " (" + ToUtf8(var->DataTypeText()) + ")";
  if (const TQvFieldArg* field = AsFieldArg(value)) {
    // A dataset at its end has no current record to read, so the text is empty, while the type
    // still comes from the field.
    const std::u16string text = field->DataSet->Eof() ? u"" : field->Field->AsString();
    return ToUtf8(text) + " (" +
           ToUtf8(DataTypeText(FieldTypeToDataType(field->Field->DataType()))) + ")";
  }
  if (auto* const* stream = std::get_if<TMemoryStream*>(&value))
    return (*stream)->Bytes() + " (Stream)";
  if (std::holds_alternative<TPicture*>(value)) return "(Picture)";
  return "(nothing)";
}

}  // namespace

int RunEval(VUdORO& report, std::span<TDataSet* const> dataSets, const std::string& expr,
            std::FILE* out, std::FILE* err) {
  try {
    std::string line;
    // What the designer types between the backslashes, cleaned as the
    // compiler cleans keywords: spaces outside quotes do not count.
    report.EvaluateKeyword(dataSets, report.DropKeywordSpaces(FromUtf8(expr)),
                           [&](const TQvUDFArg& value) { line = Describe(value) + "\n"; });
    // Written by length, because a stream's bytes may contain zeros, where fputs would stop.
    std::fwrite(line.data(), 1, line.size(), out);
    return 0;
  } catch (const Exception&) {
    std::fputs(cli::CurrentErrorLines().c_str(), err);
  } catch (const std::exception& e) {
    std::fprintf(err, "rtfreport: %s\n", e.what());
  }
  return 1;
}

}  // namespace rtfreport
