"""Reads `.sysml` text of a documented subset into stand-in model elements.

Test and demo code: it claims no SysML conformance. `read_document` parses one text into a
`ParsedDocument` (its elements, the names they refer to, its parser diagnostics); references
across documents are resolved afterwards by `resolve_documents`. Anything outside the subset is
an error diagnostic at its line and column; parsing of that document stops there.
"""

from . import core
from ._sysml_kinds import CONNECTOR_KEYWORDS, DEFINITION_CLASSES, DIRECTIONS, USAGE_CLASSES, VISIBILITIES
from ._sysml_lexer import SysmlSyntaxError, tokenize
from ._sysml_references import Reference, resolve_documents  # noqa: F401  (re-exported)

MAX_TEXT_CHARS = 16 * 1024 * 1024
MAX_TOKENS = 2_000_000
# Each level costs several Python frames, so this stays well inside the interpreter's limit.
MAX_DEPTH = 64

_BINARY = [("or", core.Operator.Or), ("and", core.Operator.And)]


class ReaderDiagnostic:
    """One problem found in a text; `line` and `character` are zero-based."""

    def __init__(self, line, character, severity, code, message):
        self.line = line
        self.character = character
        self.severity = severity
        self.code = code
        self.message = message

    def __repr__(self):
        return f"ReaderDiagnostic({self.line + 1}:{self.character + 1} {self.severity.name} {self.message!r})"


class ParsedDocument:
    def __init__(self, document):
        self.document = document
        self.references = []
        self.diagnostics = []


def read_document(text, url, tier=core.DocumentTier.Project, language="sysml", into=None):
    """Parses `text` into a new `core.Document`, or into `into` (whose elements it replaces);
    never raises for bad input."""
    document = into if into is not None else core.Document(url, tier, language)
    document.roots = []
    parsed = ParsedDocument(document)
    try:
        if document.language != "sysml":
            raise SysmlSyntaxError(f"{document.language} text is outside the supported subset", 0, 0)
        if len(text) > MAX_TEXT_CHARS:
            raise SysmlSyntaxError(f"the text is longer than {MAX_TEXT_CHARS} characters", 0, 0)
        _Parser(tokenize(text, MAX_TOKENS), parsed).document_body()
    except SysmlSyntaxError as error:
        parsed.diagnostics.append(ReaderDiagnostic(error.line, error.character, core.DiagnosticSeverity.Error,
                                                   "syntax", error.message))
    return parsed


class _Parser:
    def __init__(self, tokens, parsed):
        self._tokens = [t for t in tokens if t.kind != "comment"]
        # The block comment right before each token, which `doc` takes as its body.
        self._comment_before = {id(t): p for p, t in zip(tokens, tokens[1:]) if p.kind == "comment"}
        self._index = 0
        self._parsed = parsed
        self._depth = 0

    # Token access.

    def _peek(self, ahead=0):
        return self._tokens[min(self._index + ahead, len(self._tokens) - 1)]

    def _take(self):
        token = self._peek()
        self._index = min(self._index + 1, len(self._tokens) - 1)
        return token

    def _fail(self, message, token=None):
        token = token or self._peek()
        raise SysmlSyntaxError(message, token.line, token.character)

    def _expect_symbol(self, text):
        token = self._take()
        if not token.is_symbol(text):
            self._fail(f"expected `{text}`, found {_describe(token)}", token)
        return token

    def _accept_symbol(self, text):
        if self._peek().is_symbol(text):
            return self._take()
        return None

    def _accept_word(self, text):
        if self._peek().is_word(text):
            return self._take()
        return None

    def _enter(self):
        self._depth += 1
        if self._depth > MAX_DEPTH:
            self._fail(f"nesting deeper than {MAX_DEPTH} levels")

    def _leave(self):
        self._depth -= 1

    def _reference(self, kind, element, names, token, **extra):
        self._parsed.references.append(Reference(kind, element, names, token.line, token.character, **extra))

    # Members.

    def document_body(self):
        while self._peek().kind != "end":
            self._member(None)

    def _body(self, owner):
        """`;` or `{ member* }`."""
        if self._accept_symbol(";"):
            return
        if not self._peek().is_symbol("{"):
            self._fail(f"expected `;` or `{{`, found {_describe(self._peek())}")
        self._take()
        self._enter()
        while not self._accept_symbol("}"):
            if self._peek().kind == "end":
                self._fail("expected `}` before the end of the text")
            self._member(owner)
        self._leave()

    def _member(self, owner):
        token = self._peek()
        while token.kind == "name" and token.text in VISIBILITIES:
            self._take()
            token = self._peek()
        if token.is_symbol("@"):
            return self._annotation(owner)
        if token.kind == "name":
            handler = _STATEMENTS.get(token.text)
            if handler is not None:
                return handler(self, owner)
        return self._declaration(owner)

    def _package(self, owner):
        start = self._take()
        package = core.Package()
        self._names(package)
        self._place(package, owner, start)
        self._body(package)

    def _import(self, owner):
        start = self._take()
        if not isinstance(owner, core.Namespace) and owner is not None:
            self._fail("an import needs a namespace", start)
        self._membership_target("import", owner)

    def _expose(self, owner):
        start = self._take()
        if not isinstance(owner, core.ViewUsage):
            self._fail("`expose` is only allowed in a view usage", start)
        self._membership_target("expose", owner)

    def _membership_target(self, kind, owner):
        """`X;`, `X::*;`, `X::**;` or `X::*::**;` after `import` or `expose`."""
        names, token = self._qualified_name()
        members = recursive = False
        if self._accept_symbol("::"):
            if self._accept_symbol("**"):
                recursive = True
            else:
                self._expect_symbol("*")
                members = True
                if self._accept_symbol("::"):
                    self._expect_symbol("**")
                    recursive = True
        self._expect_symbol(";")
        self._reference(kind, owner, names, token, members=members, recursive=recursive)

    def _filter(self, owner):
        start = self._take()
        if not isinstance(owner, core.ViewUsage):
            self._fail("`filter` is only allowed in a view usage", start)
        condition = self._expression(owner)
        self._expect_symbol(";")
        membership, _ = owner.children.add(core.ElementFilterMembership(), condition)
        return membership

    def _doc(self, owner):
        start = self._take()
        if owner is None:
            self._fail("`doc` needs an owning element", start)
        short_name = name = None
        if id(self._peek()) not in self._comment_before:
            if self._accept_symbol("<"):
                short_name = self._name_token().text
                self._expect_symbol(">")
            if id(self._peek()) not in self._comment_before and self._peek().kind in ("name", "quoted"):
                name = self._name_token().text
        comment = self._comment_before.get(id(self._peek()))
        if comment is None:
            self._fail("expected the `/* ... */` body of `doc`")
        documentation = core.Documentation(comment.text, name)
        documentation.declared_short_name = short_name
        documentation.owner = owner
        owner._comments.append(documentation)

    def _alias(self, owner):
        start = self._take()
        alias = core.Alias()
        self._names(alias)
        if not self._accept_word("for"):
            self._fail("expected `for` in the alias declaration")
        names, token = self._qualified_name()
        self._reference("alias", alias, names, token)
        self._place(alias, owner, start)
        self._body(alias)

    def _annotation(self, owner):
        start = self._take()
        usage = core.MetadataUsage()
        names, token = self._qualified_name()
        self._reference("typing", usage, names, token)
        self._place(usage, owner, start)
        self._body(usage)

    def _satisfy(self, owner):
        start = self._take()
        usage = core.SatisfyRequirementUsage()
        requirement, token = self._qualified_name()
        self._reference("satisfy_requirement", usage, requirement, token)
        if not self._accept_word("by"):
            self._fail("expected `by` after the satisfied requirement")
        by, by_token = self._qualified_name()
        self._reference("satisfy_by", usage, by, by_token)
        self._place(usage, owner, start)
        self._body(usage)

    def _standalone_connector(self, owner):
        token = self._peek()
        kind = {"connect": "connection", "allocate": "allocation"}[token.text]
        connector = USAGE_CLASSES[kind]()
        self._place(connector, owner, token)
        self._connector_ends(connector, kind)
        self._body(connector)

    def _connector_ends(self, connector, kind):
        self._take()
        for position in range(2):
            if position == 1 and not self._accept_word("to"):
                self._fail(f"expected `to` in the {kind} declaration")
            chain, token = self._feature_chain()
            _, end = connector.declared_ends.append()
            self._reference("end", end, chain, token)

    def _declaration(self, owner):
        start = self._peek()
        prefixes, flags = self._prefixes(owner)
        token = self._peek()
        if token.kind != "name" or token.text not in USAGE_CLASSES and token.text not in ("end", "assert"):
            if token.kind == "name" and self._peek(1).kind in ("name", "quoted") \
                    and not _is_clause_word(self._peek(1)):
                self._fail(f"`{token.text}` is outside the supported subset")
            if token.kind in ("name", "quoted") or token.is_symbol(":>>") or token.is_symbol("<") \
                    or token.is_symbol(":"):
                return self._usage(owner, _bare_usage_class(owner), start, prefixes, flags)
            self._fail(f"{_describe(token)} is outside the supported subset")
        if token.text == "end":
            self._take()
            more_prefixes, more_flags = self._prefixes(owner)
            prefixes += more_prefixes
            flags.update(more_flags, end=True)
            if self._peek().kind == "name" and self._peek().text in USAGE_CLASSES:
                token = self._take()
                return self._usage(owner, USAGE_CLASSES[token.text], start, prefixes, flags)
            return self._usage(owner, core.Feature, start, prefixes, flags)
        if token.text == "assert":
            self._take()
            if not self._accept_word("constraint"):
                self._fail("expected `constraint` after `assert`")
            return self._usage(owner, core.AssertConstraintUsage, start, prefixes, flags)
        self._take()
        if self._accept_word("def"):
            if token.text == "ref":
                self._fail("`ref def` is outside the supported subset", token)
            return self._definition(owner, DEFINITION_CLASSES[token.text], start, prefixes, flags)
        return self._usage(owner, USAGE_CLASSES[token.text], start, prefixes, flags, keyword=token.text)

    def _prefixes(self, owner):
        prefixes, flags = [], {}
        while True:
            token = self._peek()
            if token.is_symbol("#"):
                self._take()
                usage = core.MetadataUsage()
                names, name_token = self._qualified_name()
                self._reference("typing", usage, names, name_token)
                prefixes.append(usage)
            elif token.kind == "name" and token.text in ("abstract", "ref") and not self._peek(1).is_word("def"):
                self._take()
                flags[token.text] = True
                if token.text == "ref" and not (self._peek().kind == "name" and self._peek().text in USAGE_CLASSES):
                    return prefixes, flags
            elif token.kind == "name" and token.text in DIRECTIONS:
                self._take()
                flags["direction"] = DIRECTIONS[token.text]
            else:
                return prefixes, flags

    def _definition(self, owner, cls, start, prefixes, flags):
        definition = cls(is_abstract=flags.get("abstract", False))
        self._names(definition)
        self._attach_prefixes(definition, prefixes)
        while self._peek().is_symbol(":>") or self._peek().is_word("specializes"):
            self._take()
            self._name_list("specialize", definition)
        self._place(definition, owner, start)
        self._definition_body(definition)

    def _definition_body(self, definition):
        if not isinstance(definition, core.EnumerationDefinition) or self._peek().is_symbol(";"):
            return self._body(definition)
        self._expect_symbol("{")
        self._enter()
        while not self._accept_symbol("}"):
            token = self._peek()
            if token.kind in ("name", "quoted") and token.text not in _STATEMENTS and token.text != "enum" \
                    or token.is_symbol("<"):
                start = token
                member = core.EnumerationUsage()
                self._names(member)
                self._place(member, definition, start)
                self._body(member)
            else:
                self._member(definition)
        self._leave()

    def _usage(self, owner, cls, start, prefixes, flags, keyword=None):
        usage = cls()
        if isinstance(usage, core.Usage):
            usage.is_reference = flags.get("ref", False)
        usage.is_abstract = flags.get("abstract", False)
        usage.direction = flags.get("direction")
        if flags.get("end"):
            usage.is_end = True
        self._names(usage)
        self._attach_prefixes(usage, prefixes)
        self._usage_heritage(usage)
        if keyword in CONNECTOR_KEYWORDS and self._peek().is_word(CONNECTOR_KEYWORDS[keyword]):
            self._connector_ends(usage, keyword)
        membership = core.EndFeatureMembership() if flags.get("end") else None
        self._place(usage, owner, start, membership)
        self._feature_value(usage, owner)
        self._body(usage)
        return usage

    def _usage_heritage(self, usage):
        while True:
            token = self._peek()
            if token.is_symbol(":") or token.is_word("defined") and self._peek(1).is_word("by"):
                self._take()
                self._accept_word("by")
                self._name_list("typing", usage)
            elif token.is_symbol(":>") or token.is_word("subsets"):
                self._take()
                self._name_list("specialize", usage)
            elif token.is_symbol(":>>") or token.is_word("redefines"):
                self._take()
                self._redefinitions(usage)
            elif token.is_symbol("::>") or token.is_word("references"):
                self._take()
                chain, chain_token = self._feature_chain()
                self._reference("end", usage, chain, chain_token)
            elif token.is_symbol("["):
                usage.declared_multiplicity = self._multiplicity()
            else:
                return

    def _redefinitions(self, usage):
        while True:
            names, token = self._qualified_name()
            if usage.declared_name is None and len(names) == 1:
                usage.declared_name = names[0]
                self._name_field(usage, "declared_name", token)
            self._reference("redefine", usage, names, token)
            if not self._accept_symbol(","):
                return

    def _feature_value(self, usage, owner):
        default = self._accept_word("default") is not None
        if self._accept_symbol("=") or self._accept_symbol(":=") or default:
            expression = self._expression(usage)
            membership = core.FeatureValue(is_default=default)
            membership.owner = usage
            membership._targets.append(expression)
            expression.owner = usage
            usage.feature_value = membership

    def _multiplicity(self):
        self._expect_symbol("[")
        lower = self._bound()
        upper = lower
        if self._accept_symbol(".."):
            upper = self._bound()
        elif lower is None:
            lower = 0
        self._expect_symbol("]")
        if lower is None:
            self._fail("a lower bound cannot be `*`")
        return core.MultiplicityRange(lower, upper)

    def _bound(self):
        token = self._take()
        if token.is_symbol("*"):
            return None
        if token.kind == "number" and token.text.isdigit():
            return int(token.text)
        self._fail(f"expected a bound, found {_describe(token)}", token)

    # Names.

    def _names(self, element):
        if self._accept_symbol("<"):
            token = self._name_token()
            element.declared_short_name = token.text
            self._name_field(element, "declared_short_name", token)
            self._expect_symbol(">")
        if self._peek().kind in ("name", "quoted") and not _is_clause_word(self._peek()):
            token = self._name_token()
            element.declared_name = token.text
            self._name_field(element, "declared_name", token)

    def _name_field(self, element, field, token):
        node = _node_of(element)
        span = core.RangeUtf8(core.PositionUtf8(token.line, token.character),
                              core.PositionUtf8(token.end_line, token.end_character))
        node.fields[field] = [span]

    def _name_token(self):
        token = self._take()
        if token.kind not in ("name", "quoted"):
            self._fail(f"expected a name, found {_describe(token)}", token)
        return token

    def _qualified_name(self):
        first = self._name_token()
        names = [first.text]
        while self._peek().is_symbol("::") and self._peek(1).kind in ("name", "quoted"):
            self._take()
            names.append(self._take().text)
        return names, first

    def _feature_chain(self):
        """`a::b.c.d`: a qualified name, then features reached by `.`."""
        names, token = self._qualified_name()
        chain = [names]
        while self._accept_symbol("."):
            chain.append([self._name_token().text])
        return chain, token

    def _name_list(self, kind, element):
        while True:
            names, token = self._qualified_name()
            self._reference(kind, element, names, token)
            if not self._accept_symbol(","):
                return

    def _attach_prefixes(self, element, prefixes):
        for usage in prefixes:
            if not isinstance(element, core.Namespace):
                self._fail("metadata prefixes need a namespace")
            element.prefixes.add(core.OwningMembership(), usage)

    def _place(self, element, owner, start, membership=None):
        node = _node_of(element)
        node.start_point = core.PositionUtf8(start.line, start.character)
        end = self._peek()
        node.end_point = core.PositionUtf8(end.line, end.character)
        if owner is None:
            element._document = self._parsed.document
            self._parsed.document.roots.append(element)
            return
        if membership is None:
            membership = core.FeatureMembership() if isinstance(element, core.Feature) and isinstance(
                owner, core.Type) else core.OwningMembership()
        owner.children.add(membership, element)

    # Expressions.

    def _expression(self, scope):
        self._enter()
        try:
            return self._binary(scope, 0)
        finally:
            self._leave()

    def _binary(self, scope, level):
        if level == len(_BINARY):
            return self._equality(scope)
        word, operator = _BINARY[level]
        left = self._binary(scope, level + 1)
        while self._accept_word(word):
            left = core.OperatorExpression(operator, [left, self._binary(scope, level + 1)])
        return left

    def _equality(self, scope):
        left = self._type_test(scope)
        for symbol, operator in (("==", core.Operator.Equals), ("!=", core.Operator.NotEquals)):
            if self._accept_symbol(symbol):
                return core.OperatorExpression(operator, [left, self._type_test(scope)])
        return left

    def _type_test(self, scope):
        if self._accept_symbol("@"):
            return core.OperatorExpression(core.Operator.At, [self._type_reference(scope)])
        subject = self._unary(scope)
        for word, operator in (("istype", core.Operator.IsType), ("hastype", core.Operator.HasType)):
            if self._accept_word(word):
                return core.OperatorExpression(operator, [subject, self._type_reference(scope)])
        if self._accept_symbol("@"):
            return core.OperatorExpression(core.Operator.At, [subject, self._type_reference(scope)])
        return subject

    def _type_reference(self, scope):
        names, token = self._qualified_name()
        expression = core.FeatureReferenceExpression(None)
        self._reference("expression", expression, names, token, scope=scope)
        return expression

    def _unary(self, scope):
        for symbol, operator in (("-", core.Operator.Minus), ("not", core.Operator.Not)):
            if self._accept_symbol(symbol) if symbol == "-" else self._accept_word(symbol):
                self._enter()
                try:
                    return core.OperatorExpression(operator, [self._unary(scope)])
                finally:
                    self._leave()
        return self._primary(scope)

    def _primary(self, scope):
        token = self._peek()
        if token.kind == "number":
            self._take()
            return core.LiteralRational(float(token.text)) if not token.text.isdigit() \
                else core.LiteralInteger(int(token.text))
        if token.kind == "string":
            self._take()
            return core.LiteralString(token.text)
        if token.is_word("true") or token.is_word("false"):
            self._take()
            return core.LiteralBoolean(token.text == "true")
        if token.is_symbol("("):
            return self._parenthesised(scope)
        if token.kind in ("name", "quoted") and not _is_clause_word(token):
            names, name_token = self._qualified_name()
            if self._peek().is_symbol("("):
                return self._invocation(scope, names, name_token)
            if self._peek().is_symbol("."):
                self._fail("feature chains in expressions are outside the supported subset")
            expression = core.FeatureReferenceExpression(None)
            self._reference("expression", expression, names, name_token, scope=scope)
            return expression
        self._fail(f"expected an expression, found {_describe(token)}", token)

    def _parenthesised(self, scope):
        self._expect_symbol("(")
        items = [self._expression(scope)]
        while self._accept_symbol(","):
            items.append(self._expression(scope))
        self._expect_symbol(")")
        return items[0] if len(items) == 1 else core.OperatorExpression(core.Operator.Comma, items)

    def _invocation(self, scope, names, token):
        self._expect_symbol("(")
        arguments = []
        if not self._accept_symbol(")"):
            arguments.append(self._expression(scope))
            while self._accept_symbol(","):
                arguments.append(self._expression(scope))
            self._expect_symbol(")")
        invocation = core.InvocationExpression(arguments)
        self._reference("invocation", invocation, names, token, scope=scope)
        return invocation


_STATEMENTS = {
    "package": _Parser._package,
    "import": _Parser._import,
    "expose": _Parser._expose,
    "filter": _Parser._filter,
    "doc": _Parser._doc,
    "alias": _Parser._alias,
    "satisfy": _Parser._satisfy,
    "connect": _Parser._standalone_connector,
    "allocate": _Parser._standalone_connector,
}

# Words that end a name declaration rather than being the name.
_CLAUSE_WORDS = {"specializes", "subsets", "redefines", "references", "defined", "default", "to", "by", "for",
                 "connect", "allocate", "from", "istype", "hastype", "and", "or", "not", "true", "false"}


def _is_clause_word(token):
    return token.kind == "name" and token.text in _CLAUSE_WORDS


def _bare_usage_class(owner):
    return core.EnumerationUsage if isinstance(owner, core.EnumerationDefinition) else core.Usage


def _node_of(element):
    if element.cst_node is None:
        origin = core.PositionUtf8(0, 0)
        element.cst_node = core.CstNode(origin, origin, {})
    return element.cst_node


def _describe(token):
    if token.kind == "end":
        return "the end of the text"
    if token.kind == "string":
        return "a string"
    if token.kind == "number":
        return f"the number {token.text}"
    return f"`{token.text}`"
