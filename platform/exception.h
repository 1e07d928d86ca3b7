// The base exception of the engine and the platform's conversion and stream
// errors. Messages are UTF-16 like every other text inside the engine;
// what() gives them in UTF-8 for the standard library's sake.
#pragma once

#include <exception>
#include <string>

namespace rtfreport {

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  const std::u16string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FUtf8.c_str(); }
  // The class name as the command-line tool reports it.
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::u16string FMessage;
  std::string FUtf8;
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
