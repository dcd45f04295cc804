/*
 * Keeps `.project.json` in two forms, a decoded record and the parsed JSON document, and applies
 * usage changes to both. `open` fills the two from one read of the text. Callers choose positions
 * from the record's list, and the edit methods change the document's element at the same position,
 * so the two lists have to stay parallel. `write` then puts out the document when it is an object,
 * and the record otherwise. Nothing reaches the disk before `write`.
 */
#include "core/operations/usage/project_usages_edit.hpp"

#include "core/model/project_file_path.hpp"
#include "core/model/project_file_limit.hpp"
#include "core/model/project_info_json.hpp"
#include "core/project/project_file_reader.hpp"
#include "core/project/project_record_writers.hpp"
#include "platform/json/json_decode.hpp"
#include "platform/json/json_writer.hpp"

#include <type_traits>
#include <utility>
#include <variant>

namespace bundra::operations {
namespace {

namespace json = platform::json;
using Usage = ProjectUsagesEdit::Usage;

model::ProjectError deserialize_error(json::Error error) {
    return model::ProjectError(
        model::ProjectError::Deserialize{std::string(model::kProjectInfoFileName), std::move(error)});
}

// A usage as the project-file writer lays it out.
json::Value usage_value(const Usage& usage) {
    json::Object object;
    std::visit(
        [&]<class Form>(const Form& form) {
            if constexpr (std::is_same_v<Form, Usage::Resource>) {
                object.insert_or_assign("resource", form.resource);
                // A usage without a constraint gets no member at all, rather than a null one.
                if (form.version_constraint) object.insert_or_assign("versionConstraint", *form.version_constraint);
            } else if constexpr (std::is_same_v<Form, Usage::Unknown>) {
                // An unrecognised usage goes back as the object it was read from, so nothing in it
                // is lost.
                object = form.object;
            } else {
                // Only the directory and `.kpar` forms reach this branch, so whatever is not a
                // directory is written with `kparPath`.
                constexpr bool is_dir = std::is_same_v<Form, Usage::Directory>;
                if constexpr (is_dir)
                    object.insert_or_assign("dir", form.dir);
                else
                    object.insert_or_assign("kparPath", form.kpar_path);
                object.insert_or_assign("publisher", form.publisher);
                object.insert_or_assign("name", form.name);
            }
        },
        usage.form);
    return json::Value(std::move(object));
}

} // namespace

std::expected<std::optional<ProjectUsagesEdit>, model::ProjectError>
ProjectUsagesEdit::open(std::string_view project_dir) {
    const std::string path = model::project_info_path(project_dir);
    auto text = project::read_project_file_text(path, model::project_file_limit());
    if (!text) {
        // The project readers' rule: a file that is not there counts as absent.
        const auto kind = text.error().error().kind();
        if (kind == platform::ErrorKind::NotFound || kind == platform::ErrorKind::NotADirectory) return std::nullopt;
        return std::unexpected(model::ProjectError(model::ProjectError::Io{std::move(text.error())}));
    }
    auto info = model::decode_project_info(*text);
    if (!info) return std::unexpected(deserialize_error(std::move(info.error())));
    // The same text is parsed a second time because the record has no place for members it does
    // not know. Both results come from one read, so their usages agree in number and order.
    auto document = json::parse(*text);
    if (!document) return std::unexpected(deserialize_error(std::move(document.error())));
    return ProjectUsagesEdit(std::string(project_dir), std::move(*info), std::move(*document));
}

// Gives null only for a document that is not an object. Otherwise the call itself may change the
// document, since a missing list, or a member that is not an array, is replaced by an empty array.
// The pointer leads into `document_`, so use it before the top-level object is changed again.
json::Array* ProjectUsagesEdit::document_usages() {
    if (!document_.is_object()) return nullptr;
    json::Object& top = document_.as_object();
    json::Value* usages = top.find("usage");
    // A missing list is added after the members already there, as the writer would place it.
    if (!usages || !usages->is_array()) usages = &top.insert_or_assign("usage", json::Array{});
    return &usages->as_array();
}

// Undoes the empty list that `document_usages` or a removal can leave behind. The object is
// rebuilt from its other members in their order; a list that still has elements is left alone.
void ProjectUsagesEdit::drop_empty_document_usages() {
    if (!document_.is_object()) return;
    json::Object& top = document_.as_object();
    const json::Value* usages = top.find("usage");
    if (!usages || !usages->is_array() || !usages->as_array().empty()) return;
    json::Object rest;
    for (auto& [key, value] : top) {
        if (key != "usage") rest.insert_or_assign(std::move(key), std::move(value));
    }
    top = std::move(rest);
}

// Null for the array form, for a position past the end and for an element that is not an object.
// The setters then change the record alone.
json::Object* ProjectUsagesEdit::document_usage(std::size_t position) {
    json::Array* usages = document_usages();
    if (!usages || position >= usages->size() || !(*usages)[position].is_object()) return nullptr;
    return &(*usages)[position].as_object();
}

void ProjectUsagesEdit::set_version_constraint(std::size_t position, std::string constraint) {
    // The document gets its copy first because the next line moves the string into the record; in
    // the other order it would receive a moved-from text.
    if (json::Object* object = document_usage(position)) object->insert_or_assign("versionConstraint", constraint);
    std::get<Usage::Resource>(info_.usage.at(position).form).version_constraint = std::move(constraint);
}

void ProjectUsagesEdit::set_path(std::size_t position, std::string path) {
    Usage& usage = info_.usage.at(position);
    // The form held in the record decides the member name for the document, so both sides change
    // the same kind of path.
    const bool is_dir = std::holds_alternative<Usage::Directory>(usage.form);
    if (json::Object* object = document_usage(position)) object->insert_or_assign(is_dir ? "dir" : "kparPath", path);
    if (is_dir)
        std::get<Usage::Directory>(usage.form).dir = std::move(path);
    else
        std::get<Usage::KparPath>(usage.form).kpar_path = std::move(path);
}

void ProjectUsagesEdit::set_publisher_name(std::size_t position, std::string publisher, std::string name) {
    if (json::Object* object = document_usage(position)) {
        object->insert_or_assign("publisher", publisher);
        object->insert_or_assign("name", name);
    }
    std::visit(
        [&]<class Form>(Form& form) {
            // Picks the forms by whether they have a `publisher` member, so a form without one
            // compiles to nothing here. The moves are sound because a single alternative is
            // visited.
            if constexpr (requires { form.publisher; }) {
                form.publisher = std::move(publisher);
                form.name = std::move(name);
            }
        },
        info_.usage.at(position).form);
}

void ProjectUsagesEdit::append(Usage usage) {
    // The JSON value is built while `usage` is still whole; the next line moves it into the
    // record.
    if (json::Array* usages = document_usages()) usages->push_back(usage_value(usage));
    info_.usage.push_back(std::move(usage));
}

// Splits the record first and notes the choice for each position, then repeats it on the document
// by position. With usages A, B, C and only B selected, `taken_at` is false, true, false, so the
// document keeps elements 0 and 2.
std::vector<Usage> ProjectUsagesEdit::take_out(const std::function<bool(const Usage&)>& selected) {
    std::vector<Usage> taken;
    std::vector<Usage> kept;
    std::vector<bool> taken_at;
    taken_at.reserve(info_.usage.size());
    for (auto& usage : info_.usage) {
        // The predicate has to see the usage before the next line moves it away.
        taken_at.push_back(selected(usage));
        (taken_at.back() ? taken : kept).push_back(std::move(usage));
    }
    // Needed even when nothing was selected, as the loop has moved every usage out of the old
    // list.
    info_.usage = std::move(kept);
    // Returning here keeps `document_usages` from adding an empty list to a document that had
    // none.
    if (taken.empty()) return taken;
    if (json::Array* elements = document_usages()) {
        json::Array kept_elements;
        for (std::size_t i = 0; i < elements->size(); ++i) {
            if (i >= taken_at.size() || !taken_at[i]) kept_elements.push_back(std::move((*elements)[i]));
        }
        *elements = std::move(kept_elements);
    }
    // Removing what an add put there then restores the file.
    drop_empty_document_usages();
    return taken;
}

std::expected<void, model::ProjectError> ProjectUsagesEdit::write() const {
    // In the array form the setters found no object to change, so the record is the only side that
    // holds the edits.
    if (!document_.is_object()) return project::write_project_info_file(project_dir_, info_, true);
    return project::replace_project_info_text(project_dir_, json::to_pretty_string(document_) + "\n");
}

} // namespace bundra::operations
