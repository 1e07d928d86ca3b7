// rtfreport --eval 'EXPR': evaluates one keyword text against the report's
// variables and the given datasets (their current records) through the
// same parser and evaluator the report run uses, and prints the result
// with its type.
#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace rtfreport {

class VUdORO;
class TDataSet;

// Prints "VALUE (TYPE)" and a newline to `out` and returns 0: a value as
// the report would print it (AsString) with its data type ("Number",
// "String", ...); "(nothing)" for a function without result; a byte
// stream's bytes followed by " (Stream)". On failure prints
// "rtfreport: CLASS: MESSAGE" to `err` and returns 1. `expr` is UTF-8.
int RunEval(VUdORO& report, std::span<TDataSet* const> dataSets, const std::string& expr,
            std::FILE* out, std::FILE* err);

}  // namespace rtfreport
