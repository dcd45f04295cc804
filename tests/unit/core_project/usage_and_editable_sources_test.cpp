/*
 * Checks which identifier a usage gets from its form, and which sources an editable project
 * records for a lock.
 */
#include "core/model/usage_conversion.hpp"
#include "core/project/editable_lock_sources.hpp"
#include "core/project/usage_project_iri.hpp"
#include "platform/json/json_value.hpp"

#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using Raw = model::InterchangeProjectUsageRaw;

// Goes through `usage_from_raw` as real input does; `value()` throws if either step fails.
std::string identifier_of(Raw raw) { return usage_project_iri(model::usage_from_raw(raw).value()).value(); }

TEST(UsageProjectIri, NamesTheProjectOfEachForm) {
    EXPECT_EQ(identifier_of(Raw{Raw::Resource{"https://example.org/Lib.kpar", "1.0.0"}}),
              "https://example.org/Lib.kpar");
    // The directory and archive forms share publisher and name but not the path, so equal results
    // show that the path plays no part.
    const auto from_dir = identifier_of(Raw{Raw::Directory{"../lib", "acme", "lib"}});
    EXPECT_EQ(from_dir, identifier_of(Raw{Raw::KparPath{"lib.kpar", "acme", "lib"}}));
    EXPECT_TRUE(from_dir.starts_with("pkg:bundra/")) << from_dir;

    platform::json::Object object;
    object.insert_or_assign("odd", platform::json::Value());
    // `Unknown` is built by hand, since validation refuses such a usage. The cause names its key,
    // `odd`.
    const auto unknown =
        usage_project_iri(model::InterchangeProjectUsage{model::InterchangeProjectUsage::Unknown{object}});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(platform::format_error_chain(unknown.error()),
              "a validated usage cannot be `Unknown`, because `validate` refuses it"
              "  caused by: unrecognized usage with `odd`\n");
}

TEST(EditableLockSources, OwnDirectoryOnlyWhenAsked) {
    LocalSrcProject project = LocalSrcProject::at("/w/app");
    // This value reappears as the checksum in the `LocalSrc` entry below.
    project.known_checksum = "c";
    const LockContext context{"/w"};
    EXPECT_EQ(editable_lock_sources(project, "app", false, context).value(),
              std::vector<Source>{Source{Source::Editable{"app"}}});
    // The editable entry comes first. The second `app` is `/w/app` relative to the root `/w`.
    const std::vector<Source> both = {Source{Source::Editable{"app"}}, Source{Source::LocalSrc{"app", "c"}}};
    EXPECT_EQ(editable_lock_sources(project, "app", true, context).value(), both);
}

} // namespace
} // namespace bundra::project
