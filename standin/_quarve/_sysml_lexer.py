"""Tokens of the `.sysml` subset that the stand-in reads, with zero-based line and character."""

import re

# Longest symbols first, so `:>>` is never read as `:>` and `>`.
_SYMBOLS = ["::>", ":>>", "::", ":>", ":=", "..", "==", "!=", "**", "<=", ">=",
            "{", "}", "[", "]", "(", ")", ";", ",", ":", "=", "<", ">", "*", ".", "@", "#", "-", "+", "/"]
_NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
_NUMBER = re.compile(r"[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)?")


class SysmlSyntaxError(Exception):
    def __init__(self, message, line, character):
        super().__init__(message)
        self.message = message
        self.line = line
        self.character = character


class Token:
    """`kind` is "name", "quoted", "string", "number", "comment", "symbol" or "end"."""

    __slots__ = ("kind", "text", "line", "character", "end_line", "end_character")

    def __init__(self, kind, text, start, end):
        self.kind = kind
        self.text = text
        self.line, self.character = start
        self.end_line, self.end_character = end

    def is_symbol(self, text):
        return self.kind == "symbol" and self.text == text

    def is_word(self, text):
        return self.kind == "name" and self.text == text

    def __repr__(self):
        return f"Token({self.kind}, {self.text!r}, {self.line}:{self.character})"


class _Cursor:
    def __init__(self, text):
        self.text = text
        self.offset = 0
        self.line = 0
        self.line_start = 0

    @property
    def position(self):
        return self.line, self.offset - self.line_start

    def advance(self, count):
        end = self.offset + count
        newlines = self.text.count("\n", self.offset, end)
        if newlines:
            self.line += newlines
            self.line_start = self.text.rindex("\n", self.offset, end) + 1
        self.offset = end


def tokenize(text, max_tokens):
    """The tokens of `text`, ending with an "end" token. Blanks and line comments are dropped;
    a block comment becomes a "comment" token, which only `doc` reads."""
    cursor = _Cursor(text)
    tokens = []
    while True:
        _skip_blanks_and_comments(cursor, tokens)
        if len(tokens) > max_tokens:
            raise SysmlSyntaxError(f"the text has more than {max_tokens} tokens", *cursor.position)
        if cursor.offset >= len(text):
            tokens.append(Token("end", "", cursor.position, cursor.position))
            return tokens
        tokens.append(_next_token(cursor))


def _skip_blanks_and_comments(cursor, tokens):
    text = cursor.text
    while cursor.offset < len(text):
        char = text[cursor.offset]
        if char in " \t\r\n\f":
            cursor.advance(1)
        elif text.startswith("//", cursor.offset):
            end = text.find("\n", cursor.offset)
            cursor.advance((len(text) if end < 0 else end) - cursor.offset)
        elif text.startswith("/*", cursor.offset):
            start = cursor.position
            end = text.find("*/", cursor.offset + 2)
            if end < 0:
                raise SysmlSyntaxError("unterminated comment", *start)
            body = text[cursor.offset + 2:end]
            cursor.advance(end + 2 - cursor.offset)
            tokens.append(Token("comment", _doc_body(body), start, cursor.position))
        else:
            return


def _doc_body(body):
    lines = [line.strip() for line in body.split("\n")]
    lines = [line[1:].lstrip() if line.startswith("*") else line for line in lines]
    return "\n".join(lines).strip()


def _next_token(cursor):
    text, start = cursor.text, cursor.position
    char = text[cursor.offset]
    if char in "'\"":
        value, length = _quoted(text, cursor.offset, start)
        cursor.advance(length)
        return Token("quoted" if char == "'" else "string", value, start, cursor.position)
    for kind, pattern in (("name", _NAME), ("number", _NUMBER)):
        match = pattern.match(text, cursor.offset)
        if match:
            cursor.advance(len(match.group()))
            return Token(kind, match.group(), start, cursor.position)
    for symbol in _SYMBOLS:
        if text.startswith(symbol, cursor.offset):
            cursor.advance(len(symbol))
            return Token("symbol", symbol, start, cursor.position)
    raise SysmlSyntaxError(f"unexpected character {char!r}", *start)


def _quoted(text, offset, start):
    quote, chars, index = text[offset], [], offset + 1
    while index < len(text):
        char = text[index]
        if char == "\\" and index + 1 < len(text):
            chars.append(text[index + 1])
            index += 2
        elif char == quote:
            return "".join(chars), index + 1 - offset
        elif char == "\n":
            break
        else:
            chars.append(char)
            index += 1
    raise SysmlSyntaxError("unterminated " + ("name" if quote == "'" else "string"), *start)
