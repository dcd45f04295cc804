#include "cli/tree/subcommands/auth_commands.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"
#include "cli/tree/site_addresses.hpp"
#include "cli/tree/subcommands/nested_command.hpp"

#include <fmt/format.h>

namespace bundra::cli {

namespace {

// "{purpose} (e.g. {index})." followed by the note on templates and `tail`.
std::string index_url_help(std::string_view purpose, std::string_view tail) {
    return fmt::format(
        "Index URL to {} (e.g. {}).\nURL templates are accepted (see `--index` in `bundra add\n--help`){}", purpose,
        builtin_default_index_url(), tail);
}

// A command whose first argument is the optional index URL; `group` lists its members.
Command with_index_url(std::string name, ArgGroup group, std::string help) {
    Command command(std::move(name));
    command.group(std::move(group.multiple()));
    command.arg(positional_arg("index_url", std::move(help)));
    return command;
}

Command status_command() {
    Command status("status");
    return std::move(status.about(
        "Show the credentials bundra will authenticate with: stored index\nlogins and `BUNDRA_CRED_*` environment "
        "credentials, marking the\nentries that apply to the default index. For stored logins,\n`validated (read, "
        "api)` names the index endpoints that accepted\nthe token at login; `not validated` means no endpoint "
        "exercised\nit. Never shows secrets"));
}

Command login_command() {
    Command login = with_index_url("login", ArgGroup("Login").args({"index_url", "token_stdin"}),
                                   index_url_help("log in to", "; the credential is scoped to the template's literal\n"
                                                               "prefix. Defaults to the default index"));
    login.arg(flag_arg("token_stdin", "Read the token from standard input (trimming one trailing\nnewline) instead of "
                                      "prompting"));
    return std::move(login.about(
        "Store a bearer token for an index. The token is read from a hidden\nprompt, or from standard input with "
        "`--token-stdin`, never from a\ncommand-line argument. The token is validated against the index\nbefore it "
        "is stored; a token the index rejects is not stored"));
}

Command whoami_command() {
    Command whoami = with_index_url("whoami", ArgGroup("Whoami").arg("index_url"),
                                    index_url_help("query", "; the index must advertise an API in its discovery\n"
                                                            "configuration. Defaults to the default index"));
    return std::move(whoami.about(
        "Show who the index API identifies you as: sends one authenticated\nrequest to the index API (`v1/whoami`) "
        "with the credential bundra\nwould use (`BUNDRA_CRED_*` environment credentials take precedence\nover stored "
        "credentials). Query-only: nothing is stored or refreshed"));
}

Command logout_command() {
    Command logout = with_index_url("logout", ArgGroup("Logout").arg("index_url"),
                                    index_url_help("log out from", ". Defaults to the default index"));
    return std::move(logout.about("Remove a stored index login"));
}

std::expected<AuthCommand, ParseError> read_status(Matches&) { return AuthStatus{}; }

std::expected<AuthCommand, ParseError> read_login(Matches& matches) {
    MatchesReader read(matches);
    AuthLogin login{.index_url = read.one<std::string>("index_url"), .token_stdin = read.flag("token_stdin")};
    return read.finish<AuthCommand>(std::move(login));
}

std::expected<AuthCommand, ParseError> read_whoami(Matches& matches) {
    MatchesReader read(matches);
    AuthWhoami whoami{.index_url = read.one<std::string>("index_url")};
    return read.finish<AuthCommand>(std::move(whoami));
}

std::expected<AuthCommand, ParseError> read_logout(Matches& matches) {
    MatchesReader read(matches);
    AuthLogout logout{.index_url = read.one<std::string>("index_url")};
    return read.finish<AuthCommand>(std::move(logout));
}

const NestedReaders<AuthCommand>& auth_readers() {
    static const NestedReaders<AuthCommand> readers{
        {"status", read_status},
        {"login", read_login},
        {"whoami", read_whoami},
        {"logout", read_logout},
    };
    return readers;
}

} // namespace

Command& define_auth_commands(Command& auth) {
    auth.subcommand(status_command());
    auth.subcommand(login_command());
    auth.subcommand(whoami_command());
    auth.subcommand(logout_command());
    return auth;
}

std::expected<AuthCommand, ParseError> parse_auth_command(Matches& matches) {
    return read_nested_command(matches, auth_readers());
}

} // namespace bundra::cli
