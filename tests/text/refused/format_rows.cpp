// Calls whose formats do not fit their arguments: compiled one row at a
// time (-DROW_name), each must fail to compile with an error that names the
// directive and the argument's place. Without a row the file compiles.
#include "screen/y_screen.h"
#include "text/y_text.h"

void ROW() {
  [[maybe_unused]] TEXT out[32];
  [[maybe_unused]] const TEXT *name = "x";
#if defined(ROW_StringGivenAnInt)
  Y_ATOS(out, "[%s]", INT(5));
#elif defined(ROW_LongGivenAnInt)
  Y_PRINTF("[%D]", INT(5));
#elif defined(ROW_WordGivenALong)
  Y_PRINTF("[%d] [%s]", Y_L(70000), "x");
#elif defined(ROW_PrefixMakesALong)
  Y_PRINT("%lx", UINT(5));
#elif defined(ROW_StringGivenACharacter)
  Y_FORMAT(out, "%d %s", INT(1), TEXT('a'));
#elif defined(ROW_WordGivenAString)
  Y_ATOS(out, "%c", name);
#elif defined(ROW_WordGivenAnIntPointer)
  static INT value;
  Y_ATOS(out, "%x", &value);
#elif defined(ROW_StarGivenAString)
  Y_ATOS(out, "%-*6s", "ab", "cd");
#elif defined(ROW_TooFewArguments)
  Y_PRINTF("%d of %d", INT(1));
#elif defined(ROW_TooManyArguments)
  Y_PRINTF("%d", INT(1), INT(2));
#elif defined(ROW_ArgumentsForAFormatWithout)
  Y_PRINTF("done", "x");
#elif defined(ROW_EndsInsideADirective)
  Y_ATOS(out, "100%");
#elif defined(ROW_FormatNotALiteral)
  Y_PRINTF(name);
#endif
}
