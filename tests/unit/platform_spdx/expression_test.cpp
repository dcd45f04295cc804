#include "platform/spdx/expression.hpp"

#include <gtest/gtest.h>

namespace platform::spdx {
namespace {

// Throws on refusal, so the accepting tests can use the expression directly and a bad row fails
// with the underlined message.
Expression parse(std::string_view text) {
    auto e = Expression::parse(text);
    if (!e) throw std::runtime_error(e.error().message());
    return *e;
}

// Writes operands before their operator, which makes grouping visible without parentheses. An
// operand is its license name, then "+" if the or-later flag is set, then "/" and the exception if
// there is one.
std::string postfix_text(const Expression& e) {
    std::string out;
    for (const ExpressionNode& node : e.postfix()) {
        if (!out.empty()) out += ' ';
        if (node.kind == ExpressionNode::Kind::And)
            out += "AND";
        else if (node.kind == ExpressionNode::Kind::Or)
            out += "OR";
        else {
            // An operand node stores only an index, so it has meaning only together with the
            // requirements of the same expression.
            const LicenseRequirement& r = e.requirements()[node.requirement];
            out += r.license.name() + (r.license.or_later ? "+" : "");
            if (r.exception) out += "/" + r.exception->name();
        }
    }
    return out;
}

TEST(SpdxExpression, AcceptsTheGrammarWithPrecedence) {
    // AND binds tighter than OR, so "MIT OR Apache-2.0 AND BSD-3-Clause" writes AND before OR, and
    // the parenthesised form reverses that. Equal operators group from the left. An identifier
    // that itself ends in "-or-later" gets no "+", since the flag records only a written plus
    // sign.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"MIT", "MIT"},
        {"mit", "MIT"},
        {"MIT OR Apache-2.0", "MIT Apache-2.0 OR"},
        {"GPL-2.0-or-later WITH Classpath-exception-2.0", "GPL-2.0-or-later/Classpath-exception-2.0"},
        {"Apache-2.0+", "Apache-2.0+"},
        {"MIT OR Apache-2.0 AND BSD-3-Clause", "MIT Apache-2.0 BSD-3-Clause AND OR"},
        {"MIT AND Apache-2.0 OR BSD-3-Clause", "MIT Apache-2.0 AND BSD-3-Clause OR"},
        {"(MIT OR Apache-2.0) AND BSD-3-Clause", "MIT Apache-2.0 OR BSD-3-Clause AND"},
        {"MIT AND Apache-2.0 AND 0BSD", "MIT Apache-2.0 AND 0BSD AND"},
        {"((MIT))", "MIT"},
        {"(MIT)AND(0BSD)", "MIT 0BSD AND"},
        {"\tMIT\nOR  0BSD ", "MIT 0BSD OR"},
        {"LicenseRef-my.own-1", "LicenseRef-my.own-1"},
        {"DocumentRef-spdx-tool-1.2:LicenseRef-MIT-Style-2", "DocumentRef-spdx-tool-1.2:LicenseRef-MIT-Style-2"},
        {"MIT WITH AdditionRef-extra", "MIT/AdditionRef-extra"},
        {"MIT WITH DocumentRef-d:AdditionRef-x", "MIT/DocumentRef-d:AdditionRef-x"},
    };
    for (const auto& [text, postfix] : cases)
        EXPECT_EQ(postfix_text(parse(text)), postfix) << text;
}

TEST(SpdxExpression, RefusesWithTheFaultUnderlined) {
    // Each message repeats the input, then puts carets under the fault on the next line. For
    // "MIT)" three spaces place the caret under the parenthesis. Carets count characters, not
    // bytes, so "Ä" gets one. In "GPL-2.0+" the seven carets cover the identifier without the
    // plus, while a malformed reference is underlined whole. Empty input still gets one caret.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "\n^ empty expression"},
        {"   ", "   \n^^^ empty expression"},
        {"MIT AND (Apache-2.0", "MIT AND (Apache-2.0\n        ^ unclosed parenthesis"},
        {"MIT)", "MIT)\n   ^ unopened parenthesis"},
        {"MIT and Apache-2.0", "MIT and Apache-2.0\n    ^^^ operators must be upper case: `AND`"},
        {"MIT with Classpath-exception-2.0",
         "MIT with Classpath-exception-2.0\n    ^^^^ operators must be upper case: `WITH`"},
        {"Not-A-License", "Not-A-License\n^^^^^^^^^^^^^ unknown license identifier"},
        {"GPL-2.0", "GPL-2.0\n^^^^^^^ deprecated license identifier"},
        {"GPL-2.0+", "GPL-2.0+\n^^^^^^^ deprecated license identifier"},
        {"MIT WITH Nope", "MIT WITH Nope\n         ^^^^ unknown exception identifier"},
        {"MIT WITH", "MIT WITH\n        ^ expected an exception after `WITH`"},
        {"MIT AND", "MIT AND\n       ^ expected a license or `(`"},
        {"MIT Apache-2.0", "MIT Apache-2.0\n    ^^^^^^^^^^ expected `AND`, `OR`, `WITH` or `)`"},
        {"(MIT) WITH Classpath-exception-2.0",
         "(MIT) WITH Classpath-exception-2.0\n      ^^^^ expected `AND`, `OR` or `)`"},
        {"AND MIT", "AND MIT\n^^^ expected a license or `(`"},
        {"MIT / Apache-2.0", "MIT / Apache-2.0\n    ^ invalid character(s)"},
        {"MIT OR Ä", "MIT OR Ä\n       ^ invalid character(s)"},
        {"MIT +", "MIT +\n    ^ `+` is only allowed directly after a listed license identifier"},
        {"LicenseRef-x+",
         "LicenseRef-x+\n            ^ `+` is only allowed directly after a listed license identifier"},
        {"MIT AND+ 0BSD", "MIT AND+ 0BSD\n       ^ `+` is only allowed directly after a listed license identifier"},
        {"LicenseRef-", "LicenseRef-\n^^^^^^^^^^^ malformed `LicenseRef-` reference"},
        {"DocumentRef-d:MIT", "DocumentRef-d:MIT\n^^^^^^^^^^^^^^^^^ malformed `LicenseRef-` reference"},
        {"DocumentRef-:LicenseRef-a",
         "DocumentRef-:LicenseRef-a\n^^^^^^^^^^^^^^^^^^^^^^^^^ malformed `DocumentRef-` reference"},
        {"MIT WITH LicenseRef-a", "MIT WITH LicenseRef-a\n         ^^^^^^^^^^^^ unknown exception identifier"},
        {"Classpath-exception-2.0", "Classpath-exception-2.0\n^^^^^^^^^^^^^^^^^^^^^^^ unknown license identifier"},
        {"MIT WITH Classpath-exception-2.0 WITH Classpath-exception-2.0",
         "MIT WITH Classpath-exception-2.0 WITH Classpath-exception-2.0\n"
         "                                 ^^^^ expected `AND`, `OR` or `)`"},
    };
    for (const auto& [text, message] : cases) {
        auto e = Expression::parse(text);
        // An accepted row has no error to read, so the test stops here.
        ASSERT_FALSE(e) << text;
        EXPECT_EQ(e.error().message(), message) << text;
    }
}

TEST(SpdxExpression, LicenseNamesInTextOrderOnce) {
    // MIT occurs twice, once in lower case, and must be listed once in its official spelling.
    // LicenseRef-own appears both with and without a document prefix, and these count as two
    // names. Exceptions are listed alongside licenses.
    const Expression e = parse("(GPL-2.0-or-later+ WITH Classpath-exception-2.0 OR mit) AND "
                               "DocumentRef-d:LicenseRef-own AND MIT WITH AdditionRef-x AND LicenseRef-own");
    EXPECT_EQ(e.license_names(),
              (std::vector<std::string>{"GPL-2.0-or-later", "Classpath-exception-2.0", "MIT",
                                        "DocumentRef-d:LicenseRef-own", "AdditionRef-x", "LicenseRef-own"}));
    // The plus sign is missing from the listed name because it is kept as a flag on the
    // requirement.
    EXPECT_TRUE(e.requirements()[0].license.or_later);
}

TEST(SpdxExpression, DeepNestingNeedsNoRecursion) {
    // A parser that called itself for each parenthesis would need 100,000 nested calls here and
    // could exhaust the stack. The parentheses add no requirements, so one remains.
    const std::string text = std::string(100000, '(') + "MIT" + std::string(100000, ')');
    EXPECT_EQ(parse(text).requirements().size(), 1u);
}

} // namespace
} // namespace platform::spdx
