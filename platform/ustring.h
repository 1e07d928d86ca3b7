// Text helpers for the engine's UTF-16 strings: conversion to and from UTF-8
// at the edges, case-insensitive comparison of names, trimming and the small
// integer conversions the engine's messages need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtfreport {

// UTF-8 <-> UTF-16. Invalid input becomes U+FFFD rather than failing: these
// are used at the edges (command line, file names, messages).
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);

// Case-insensitive comparison of names (variables, datasets, fields,
// functions): simple Unicode case folding, code unit by code unit.
char16_t FoldCase(char16_t ch);
bool SameText(std::u16string_view a, std::u16string_view b);
int CompareText(std::u16string_view a, std::u16string_view b);

// Upper and lower case of a whole text (simple mapping; lengths unchanged).
std::u16string UpperCase(std::u16string_view text);
std::u16string LowerCase(std::u16string_view text);

// Trimming removes characters of code 32 and below.
std::u16string Trim(std::u16string_view text);
// True when Trim would leave nothing (no copy is made).
bool IsBlank(std::u16string_view text);
std::u16string TrimLeft(std::u16string_view text);
std::u16string TrimRight(std::u16string_view text);

std::u16string IntToStr(int64_t value);
// Upper-case hexadecimal, at least `digits` digits.
std::u16string IntToHex(uint64_t value, int digits);
// Decimal (optionally signed, blanks not allowed) or "$"/"0x" hexadecimal;
// raises EConvertError "'S' is not a valid integer value".
int64_t StrToInt64(std::u16string_view text);
int32_t StrToInt(std::u16string_view text);
bool TryStrToInt64(std::u16string_view text, int64_t& value);

// ASCII-only widening for literals and byte texts that are known to be ASCII.
std::u16string Ascii(std::string_view text);

}  // namespace rtfreport
