/*
 * Keeps a constant table that gives, for each listed built-in function, the type each checked
 * operand must have and two message beginnings per operand, one for a type that is unknown and one
 * for a type that is wrong. A lookup by function id hands out a pointer into that table, or null
 * when the id has no row. The first lookup builds an index with one slot per id between the lowest
 * and highest listed, and later lookups only subtract and read. The table itself is never changed,
 * so the pointers stay valid for the whole program.
 */
#include <algorithm>
#include <vector>

#include <rtfreport/engine/expr/builtin_arg_checks.h>
#include <rtfreport/engine/expr/builtin_table.h>

namespace rtfreport {

namespace {

// Every message is followed by the expression text when raised.
constexpr TQvFunctionArgChecks kArgChecks[] = {
    {fnTRIM,
     {
         {qvdtString, u"Operand type unknown. Function \"TRIM\", expression ",
          u"Operand of string type expected. Function \"TRIM\", expression "},
     }},
    {fnMID,
     {
         {qvdtString,
          u"First operand type unknown. Functions \"MID\", \"COPY\", \"SUBSTR\", expression ",
          u"First operand of string type expected in functions \"MID\", \"COPY\", \"SUBSTR\", "
          u"expression "},
         {qvdtNumber,
          u"Second operand type unknown. Functions \"MID\", \"COPY\", \"SUBSTR\", expression ",
          u"Second operand of numeric type expected in functions \"MID\", \"COPY\", \"SUBSTR\", "
          u"expression "},
         {qvdtNumber,
          u"Third operand type unknown. Functions \"MID\", \"COPY\", \"SUBSTR\", expression ",
          u"Third operand of numeric type expected in functions \"MID\", \"COPY\", \"SUBSTR\", "
          u"expression "},
     }},
    {fnUPPER,
     {
         {qvdtString, u"Operand type unknown. Function \"UPPER\", expression ",
          u"Operand of string type expected. Function \"UPPER\", expression "},
     }},
    {fnLOWER,
     {
         {qvdtString, u"Operand type unknown. Function \"LOWER\", expression ",
          u"Operand of string type expected. Function \"LOWER\", expression "},
     }},
    {fnPOS,
     {
         {qvdtString, u"First operand type unknown. Function \"POS\", expression ",
          u"First operand of string type expected in function \"POS\", expression "},
         {qvdtString, u"Second operand type unknown. Functions \"POS\", expression ",
          u"Second operand of string type expected in functions \"POS\", expression "},
     }},
    {fnINT,
     {
         {qvdtNumber, u"Operand type unknown. Function \"INT\", expression ",
          u"Operand of numeric type expected. Function \"INT\", expression "},
     }},
    {fnFRAC,
     {
         {qvdtNumber, u"Operand type unknown. Function \"FRAC\", expression ",
          u"Operand of numeric type expected. Function \"FRAC\", expression "},
     }},
    {fnROUND,
     {
         {qvdtNumber, u"First operand type unknown. Functions \"ROUND\", expression ",
          u"First operand of numeric type expected in function \"ROUND\", expression "},
         {qvdtNumber, u"Second operand type unknown. Function \"ROUND\", expression ",
          u"Second operand of numeric type expected in functions \"ROUND\", expression "},
     }},
    {fnPOWER,
     {
         {qvdtNumber, u"First operand type unknown. Functions \"POWER\", expression ",
          u"First operand of numeric type expected in function \"POWER\", expression "},
         {qvdtNumber, u"Second operand type unknown. Function \"POWER\", expression ",
          u"Second operand of numeric type expected in functions \"POWER\", expression "},
     }},
    {fnINTPOWER,
     {
         {qvdtNumber, u"First operand type unknown. Functions \"INTPOWER\", expression ",
          u"First operand of numeric type expected in function \"INTPOWER\", expression "},
         {qvdtNumber, u"Second operand type unknown. Function \"INTPOWER\", expression ",
          u"Second operand of integer numeric type expected in functions \"INTPOWER\", "
          u"expression "},
     }},
    {fnVAL,
     {
         {qvdtString, u"Operand type unknown. Function \"VAL\", expression ",
          u"Operand of string type expected. Function \"VAL\", expression "},
     }},
    {fnSTR,
     {
         {qvdtNumber, u"First operand type unknown. Functions \"STR\", expression ",
          u"First operand of numeric type expected in function \"STR\", expression "},
         {qvdtNumber, u"Second operand type unknown. Function \"STR\", expression ",
          u"Second operand of numeric type expected in functions \"STR\", expression "},
         {qvdtNumber, u"Third operand type unknown. Function \"STR\", expression ",
          u"Third operand of numeric type expected in function \"STR\", expression "},
     }},
    {fnFORMATFLOAT,
     {
         {qvdtString, u"First operand type unknown. Functions \"FLOATFORMAT\", expression ",
          u"First operand of string type expected in function \"FLOATFORMAT\", expression "},
         {qvdtNumber, u"Second operand type unknown. Function \"FLOATFORMAT\", expression ",
          u"Second operand of numeric type expected in functions \"FLOATFORMAT\", expression "},
     }},
    {fnDATETOSTR,
     {
         {qvdtDateTime, u"Operand type unknown. Function \"DATETOSTR\", expression ",
          u"Operand of date/time type expected. Function \"DATETOSTR\", expression "},
     }},
    {fnDATETIMETOSTR,
     {
         {qvdtDateTime, u"Operand type unknown. Function \"DATETIMETOSTR\", expression ",
          u"Operand of date/time type expected. Function \"DATETIMETOSTR\", expression "},
     }},
    {fnTIMETOSTR,
     {
         {qvdtDateTime, u"Operand type unknown. Function \"TIMETOSTR\", expression ",
          u"Operand of date/time type expected. Function \"TIMETOSTR\", expression "},
     }},
    {fnSTRTODATE,
     {
         {qvdtString, u"Operand type unknown. Function \"STRTODATE\", expression ",
          u"Operand of string type expected. Function \"STRTODATE\", expression "},
     }},
    {fnSTRTODATETIME,
     {
         {qvdtString, u"Operand type unknown. Function \"STRTODATETIME\", expression ",
          u"Operand of string type expected. Function \"STRTODATETIME\", expression "},
     }},
    {fnSTRTOTIME,
     {
         {qvdtString, u"Operand type unknown. Function \"STRTOTIME\", expression ",
          u"Operand of string type expected. Function \"STRTOTIME\", expression "},
     }},
    {fnYEAR,
     {
         {qvdtDateTime, u"Operand type unknown. Function \"YEAR\", expression ",
          u"Operand of date/time type expected. Function \"YEAR\", expression "},
     }},
    {fnMONTH,
     {
         {qvdtDateTime, u"Operand type unknown. Function \"MONTH\", expression ",
          u"Operand of date/time type expected. Function \"MONTH\", expression "},
     }},
    {fnDAY,
     {
         {qvdtDateTime, u"Operand type unknown. Function \"DAY\", expression ",
          u"Operand of date/time type expected. Function \"DAY\", expression "},
     }},
    {fnSYEAR,
     {
         {qvdtDateTime, u"Operand type unknown. Function \"SYEAR\", expression ",
          u"Operand of date/time type expected. Function \"SYEAR\", expression "},
     }},
    {fnSMONTH,
     {
         {qvdtDateTime, u"Operand type unknown. Function \"SMONTH\", expression ",
          u"Operand of date/time type expected. Function \"SMONTH\", expression "},
     }},
    {fnSDAY,
     {
         {qvdtDateTime, u"Operand type unknown. Function \"SDAY\", expression ",
          u"Operand of date/time type expected. Function \"SDAY\", expression "},
     }},
    {fnDTOS,
     {
         {qvdtDateTime, u"Operand type unknown. Function \"DTOS\", expression ",
          u"Operand of date/time type expected. Function \"DTOS\", expression "},
     }},
    {fnSTOD,
     {
         {qvdtString, u"Operand type unknown. Function \"STOD\", expression ",
          u"Operand of string type expected. Function \"STOD\", expression "},
     }},
    {fnSYS_IIF_TEST,
     {
         {qvdtBoolean, u"First operand type unknown. Function \"IIF\", expression ",
          u"First operand of boolean type expected in function \"IIF\", expression "},
     }},
};

}  // namespace

// Returns the operand checks for a function id, or null when the table has no row for it. Null
// covers both an id outside the indexed range and one that falls in a gap between listed ids, and
// the caller can't tell these apart. The row belongs to the static table, so the caller must not
// free it.
const TQvFunctionArgChecks* FunctionArgChecks(int32_t id) {
  // The id is replaced before the lookup, so a table row added under fnSUBSTR or fnCOPY would
  // never be reached. Changes to their checks belong in the fnMID row, whose messages name all
  // three functions.
  if (id == fnSUBSTR || id == fnCOPY) id = fnMID;  // one function under three names
  // Looked up on every call of a built-in: an index by id, made once.
  struct TIndex {
    // The id that slot 0 stands for; a row's slot is its id minus this.
    int32_t Low = 0;
    // One slot per id from the lowest to the highest, null where no row has that id. The length
    // follows the spread of the ids, not the number of rows, so one far-off id would make it much
    // longer.
    std::vector<const TQvFunctionArgChecks*> Rows;
    // Two passes are needed: the range must be known before the slots can be allocated and filled.
    // With rows for ids 5, 7 and 9, Low becomes 5 and high 9, giving five slots, of which 0, 2 and
    // 4 are filled and 1 and 3 stay null.
    TIndex() {
      int32_t high = 0;
      // Starts from a real id rather than 0, which would hold Low at 0 when all ids are positive
      // and add empty slots in front.
      Low = kArgChecks[0].Id;
      for (const TQvFunctionArgChecks& row : kArgChecks) {
        Low = std::min(Low, row.Id);
        high = std::max(high, row.Id);
      }
      // The + 1 counts both ends of the range; without it the row with the highest id would be
      // written past the end.
      Rows.assign(static_cast<size_t>(high - Low + 1), nullptr);
      // The loop must bind by reference, because the address of each row is kept; a copy's address
      // would dangle after its iteration.
      for (const TQvFunctionArgChecks& row : kArgChecks) {
        // A reference to the pointer inside the vector, so that assigning to it fills the slot
        // itself.
        const TQvFunctionArgChecks*& slot = Rows[static_cast<size_t>(row.Id - Low)];
        if (slot == nullptr) slot = &row;  // the first row of an id, as a search finds it
      }
    }
  };
  // Built on the first call that gets here and kept until the program ends. The language runs this
  // initialisation once even if several threads arrive together, and afterwards the index is only
  // read.
  static const TIndex index;
  // Widened before subtracting, since an extreme id could overflow 32 bits: with Low at 5, the
  // smallest int32_t gives -2147483653, which the next test rejects as negative.
  const int64_t at = static_cast<int64_t>(id) - index.Low;
  // Rejects ids on either side of the range before the cast to an unsigned index. With the ids 5,
  // 7 and 9, id 12 gives 7, which is not below the five slots, and id 3 gives -2.
  if (at < 0 || at >= static_cast<int64_t>(index.Rows.size())) return nullptr;
  // May still be null, for an id within the range that has no row, such as 6 in the same example.
  return index.Rows[static_cast<size_t>(at)];
}

}  // namespace rtfreport
