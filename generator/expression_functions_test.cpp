#include "generator/expression_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generator/expression_check.h"
#include "generator/expression_eval.h"
#include "generator/expression_reference.h"
#include "tests/support/files.h"

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

using weft_test::read_file;

// Every consumer of the table knows every function by it: the checker turns
// the other name into the name and accepts it, and both evaluators call it.
TEST(ExprFunctions, EveryEntryReachesCheckerAndEvaluators) {
  for (const ExprFunction& f : expr_functions) {
    for (const char* typed : {f.name, f.alias}) {
      if (typed == nullptr) continue;
      char text[kExpressionSize];
      std::snprintf(text, sizeof text, " %s( 0,25 )", typed);
      expr_error = 0;
      ASSERT_EQ(check_expression(text), 1) << typed;
      EXPECT_EQ(std::string(text), std::string(f.name) + "(0.25)") << typed;
      EXPECT_EQ(expr_error, 0);

      char fast[kExpressionSize], plain[kExpressionSize];
      std::memcpy(fast, text, sizeof fast);
      std::memcpy(plain, text, sizeof plain);
      const double want = f.apply(0.25);
      const double got = expr_evaluate(fast);
      const double ref = expr_evaluate_reference(plain);
      EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << typed;
      EXPECT_EQ(std::memcmp(&ref, &want, sizeof want), 0) << typed;
    }
  }
  // A name that is in no row is refused, one letter short or long.
  EXPECT_EQ(check_function_names("SIGNS(1)"), 0);
  EXPECT_EQ(check_function_names("SIG(1)"), 0);
}

TEST(ExprFunctions, NamesAreCapitalsAndNoCallStartsAnother) {
  std::set<std::string> names;
  for (const ExprFunction& f : expr_functions) {
    for (const char* c = f.name; *c != '\0'; ++c) EXPECT_TRUE(*c >= 'A' && *c <= 'Z') << f.name;
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    if (f.alias != nullptr) {
      EXPECT_TRUE(names.insert(upper(f.alias)).second) << f.alias;
    }
  }
  // "NAME(" is the start of no other "NAME(": at most one function matches.
  for (const ExprFunction& a : expr_functions) {
    for (const ExprFunction& b : expr_functions) {
      if (&a == &b) continue;
      const std::string ca = std::string(a.name) + "(", cb = std::string(b.name) + "(";
      EXPECT_NE(cb.compare(0, ca.size(), ca), 0) << a.name << " " << b.name;
    }
  }
}

TEST(ExprFunctions, HelpListsEveryFunctionOnceInItsPlace) {
  std::vector<int> taken(expr_function_count, 0);
  for (const ExprFunction& f : expr_functions) {
    ASSERT_GE(f.help_place, 0);
    ASSERT_LT(static_cast<size_t>(f.help_place), expr_function_count);
    ++taken[static_cast<size_t>(f.help_place)];
    // The help shows the name or one of the other names.
    EXPECT_TRUE(f.help_name == std::string(f.name) ||
                (f.alias != nullptr && f.help_name == upper(f.alias)))
        << f.help_name;
  }
  for (int t : taken) EXPECT_EQ(t, 1);
  EXPECT_EQ(expr_function_help_list(">"),
            "SIN,  COS,  TG,  ARCSIN,  ARCCOS,  ARCTG,  LN,\n"
            ">EXP,  SINH,  COSH,  TGH,   INT,  ROUND,  SQRT,\n"
            ">SQR,  ABS,  SIGN");
}

// The function tables of the documentation name exactly the functions of
// the table, each with its other name.
TEST(ExprFunctions, DocumentationListsTheTable) {
  const std::string source = WEFT_SOURCE_DIR;
  const std::string guide = read_file(source + "/docs/expressions.md");
  const std::string readme = read_file(source + "/README.md");
  const std::string man = read_file(source + "/docs/man/weftgen.1");
  ASSERT_FALSE(guide.empty());
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(man.empty());

  // docs/expressions.md: one row per function, "| `NAME(x)` | `alias` | ...".
  std::set<std::string> rows;
  std::istringstream lines(guide);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `", 0) == 0 && line.find("(x)` |") != std::string::npos) {
      rows.insert(line.substr(3, line.find("(x)`") - 3));
    }
  }
  std::set<std::string> names;
  for (const ExprFunction& f : expr_functions) {
    names.insert(f.name);
    const std::string alias = f.alias == nullptr ? "" : "`" + std::string(f.alias) + "`";
    const std::string row =
        "| `" + std::string(f.name) + "(x)` | " + alias + (alias.empty() ? "|" : " |");
    EXPECT_NE(guide.find(row), std::string::npos) << row;

    // README: the name and the other name in back quotes.
    EXPECT_NE(readme.find("`" + std::string(f.name) + "`"), std::string::npos) << f.name;
    if (f.alias != nullptr) {
      EXPECT_NE(readme.find(alias), std::string::npos) << f.alias;
    }

    // Manual page: "NAME (ALIAS)", "NAME (alias ALIAS)" or the name alone.
    const std::string name = f.name;
    if (f.alias == nullptr) {
      EXPECT_NE(man.find(name), std::string::npos) << name;
    } else {
      const std::string a = upper(f.alias);
      EXPECT_TRUE(man.find(name + " (" + a + ")") != std::string::npos ||
                  man.find(name + " (alias " + a + ")") != std::string::npos)
          << name;
    }
  }
  EXPECT_EQ(rows, names);
}

}  // namespace
