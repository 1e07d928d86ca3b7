// The base exception of the engine and the platform's conversion and stream
// errors. Messages are UTF-16 like every other text inside the engine;
// what() gives them in UTF-8 for the standard library's sake.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace rtfreport {

// Where in the template a failure happened. The stage that fails at a
// keyword attaches its position as the exception passes; the report, which
// has the template's bytes, adds the texts for people.
struct TErrorPlace {
  // 1-based byte offset of the failing keyword's opening delimiter; 0 when
  // the failure was at no keyword.
  int32_t Position = 0;
  // When the keyword does not fit the block open there: that block's
  // keyword ("SCAN") and its position; empty and 0 otherwise.
  std::u16string OpenBlock;
  int32_t OpenBlockPosition = 0;
  // The place for people ("paragraph 12: Dear \Customer.Nmae\, ...") and the
  // open block's ("SCAN, paragraph 3: ..."), once the report described them.
  std::u16string Context;
  std::u16string OpenBlockContext;
};

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  // A failure at the keyword whose opening delimiter is at `keywordPosition`
  // (1-based; 0 or less for none).
  Exception(std::u16string message, int32_t keywordPosition);
  const std::u16string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FUtf8.c_str(); }
  // The class name as the command-line tool reports it.
  virtual const char* ClassName() const noexcept { return "Exception"; }

  const TErrorPlace& Place() const noexcept { return FPlace; }
  // The keyword being worked on when the exception passed: the innermost
  // keyword counts, so a place already attached stays.
  void AtKeyword(int32_t position) noexcept {
    if (FPlace.Position <= 0 && position > 0) FPlace.Position = position;
  }
  void InsideOpenBlock(std::u16string keyword, int32_t position);
  void DescribePlace(std::u16string context, std::u16string openBlockContext);

 private:
  std::u16string FMessage;
  std::string FUtf8;
  TErrorPlace FPlace;
};

#define RTFREPORT_EXCEPTION_CLASS(Name, Base)                         \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

// Failed conversions of text to numbers and dates.
RTFREPORT_EXCEPTION_CLASS(EConvertError, Exception);
// Stream and file failures (open, read, write).
RTFREPORT_EXCEPTION_CLASS(EStreamError, Exception);
RTFREPORT_EXCEPTION_CLASS(EFOpenError, EStreamError);
RTFREPORT_EXCEPTION_CLASS(EReadError, EStreamError);
RTFREPORT_EXCEPTION_CLASS(EWriteError, EStreamError);
// An object used as a kind it is not ("Invalid class typecast").
RTFREPORT_EXCEPTION_CLASS(EInvalidCast, Exception);

// What the exception being handled says, for a report's error message:
// ours give their message; any other std::exception its kind and text
// ("std::out_of_range: vector::at"), as the type alone would hide what
// failed and the text alone where it came from; anything else "Unknown
// exception". Call it only inside a catch block.
std::u16string CurrentExceptionText();

}  // namespace rtfreport
