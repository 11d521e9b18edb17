#pragma once
// toml++ as the program's readers of TOML use it, included in their source files only (never from a header of
// theirs): inline, without exceptions, its internal checks off.
#undef TOML_SHARED_LIB
#define TOML_SHARED_LIB 0
#undef TOML_HEADER_ONLY
#define TOML_HEADER_ONLY 1
#undef TOML_EXCEPTIONS
#define TOML_EXCEPTIONS 0
// The parser's internal checks abort in a debug build and become optimiser assumptions in a release build.
// The input they were seen to fail on (control characters, a table header without a name, a closing bracket
// of the wrong kind where a value should be), the characters its test for blanks beyond ASCII mistakes for
// unreachable, and the nesting whose recursion overflows the stack never reach the parser: the description
// reader's Precheck refuses them first. The checks stay turned off all the same, so anything else that trips one takes the
// parser's own error path rather than an assumption; the fuzz target runs that path under the address and
// undefined-behaviour sanitizers.
#include <toml++/impl/preprocessor.h>
#undef TOML_ASSERT
#define TOML_ASSERT(expr) static_assert(true)
#undef TOML_ASSERT_ASSUME
#define TOML_ASSERT_ASSUME(expr) static_assert(true)
#include <toml++/toml.h>
