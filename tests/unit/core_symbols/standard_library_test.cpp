/*
 * Extracts the top-level names from a whole tree of SysML and KerML files on disk and compares
 * them with a fixed list. The helper walks the tree and returns the names grouped by file, and the
 * test then flattens the groups and sorts both sides. The comparison therefore ignores which file
 * a name came from and in what order, but still fails on a missing, extra or repeated name.
 * Reading and extraction problems are reported on the way, without stopping the walk.
 */
#include "core/symbols/symbol_index.hpp"
#include "tests/support/release_files.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bundra::symbols {
namespace {

// The macro has to expand to something a std::string can be built from, and the path is put
// together once, before the tests run.
const std::string library_root = std::string(QUARVE_SHARED_DIR) + "/data/sysml-release/sysml.library";

// The top-level packages of the ten published standard libraries.
const std::vector<std::string> published_symbols = {
    // Quantities and Units
    "ISQ", "ISQAcoustics", "ISQAtomicNuclear", "ISQBase", "ISQCharacteristicNumbers", "ISQChemistryMolecular",
    "ISQCondensedMatter", "ISQElectromagnetism", "ISQInformation", "ISQLight", "ISQMechanics", "ISQSpaceTime",
    "ISQThermodynamics", "MeasurementRefCalculations", "MeasurementReferences", "Quantities", "QuantityCalculations",
    "SI", "SIPrefixes", "TensorCalculations", "Time", "USCU", "USCustomaryUnits", "VectorCalculations",
    // Function
    "BaseFunctions", "BooleanFunctions", "CollectionFunctions", "ComplexFunctions", "ControlFunctions", "DataFunctions",
    "IntegerFunctions", "NaturalFunctions", "NumericalFunctions", "OccurrenceFunctions", "RationalFunctions",
    "RealFunctions", "ScalarFunctions", "SequenceFunctions", "StringFunctions", "TrigFunctions", "VectorFunctions",
    // Systems
    "Actions", "Allocations", "AnalysisCases", "Attributes", "Calculations", "Cases", "Connections", "Constraints",
    "Flows", "Interfaces", "Items", "Metadata", "Parts", "Ports", "Requirements", "StandardViewDefinitions", "States",
    "SysML", "UseCases", "VerificationCases", "Views",
    // Cause and Effect, Requirement Derivation, Metadata, Geometry, Analysis
    "CausationConnections", "CauseAndEffect", "DerivationConnections", "RequirementDerivation", "ImageMetadata",
    "ModelingMetadata", "ParametersOfInterestMetadata", "RiskMetadata", "ShapeItems", "SpatialItems", "AnalysisTooling",
    "SampledFunctions", "StateSpaceRepresentation", "TradeStudies",
    // Data Type
    "Collections", "ScalarValues", "VectorValues",
    // Semantic
    "Base", "Clocks", "ControlPerformances", "FeatureReferencingPerformances", "KerML", "Links", "Metaobjects",
    "Objects", "Observation", "Occurrences", "Performances", "SpatialFrames", "StatePerformances", "Transfers",
    "TransitionPerformances", "Triggers"};

// The symbols of every SysML and KerML file below `root`, by file name.
std::map<std::string, std::vector<std::string>> extract_tree(const std::string& root) {
    std::map<std::string, std::vector<std::string>> by_file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        const auto extension = platform::fs::extension(path);
        const auto format = extension ? source_format_from_extension(*extension) : std::nullopt;
        // An entry without an extension, or with one that maps to no format, ends here, and so
        // does a directory whose name looks like a model file.
        if (!entry.is_regular_file() || !format) continue;
        const auto text = platform::fs::fs_read_to_string(path);
        // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
        // function. The next line does the skipping itself.
        EXPECT_TRUE(text.has_value()) << path;
        if (!text) continue;
        auto symbols = extract_file_symbols(path, *text, *format == SourceFormat::KerML);
        EXPECT_TRUE(symbols.has_value()) << (symbols ? "" : symbols.error().message());
        // The key is the bare file name, so two files of one name in different folders would share
        // an entry and lower the count. A file that fails to extract adds no entry, while one
        // without names adds an empty one.
        if (symbols) by_file[entry.path().filename().string()] = std::move(*symbols);
    }
    return by_file;
}

TEST(StandardLibrary, EveryFileYieldsItsPublishedTopLevelNames) {
    // Has to come before the walk, since the directory iterator throws when its root does not
    // exist.
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    const auto by_file = extract_tree(library_root);
    EXPECT_EQ(by_file.size(), 94u);
    std::vector<std::string> all;
    for (const auto& [file, symbols] : by_file)
        all.insert(all.end(), symbols.begin(), symbols.end());
    std::ranges::sort(all);
    // The published list is constant and grouped by topic, so a copy is sorted.
    std::vector<std::string> expected = published_symbols;
    std::ranges::sort(expected);
    EXPECT_EQ(all, expected);
    // Fatal, because at() on the next line throws for an absent key.
    ASSERT_TRUE(by_file.contains("USCustomaryUnits.sysml"));
    // The list holds 95 names for 94 files, which fits this one file giving two. The order counts
    // here, as this vector is not sorted.
    EXPECT_EQ(by_file.at("USCustomaryUnits.sysml"), (std::vector<std::string>{"USCU", "USCustomaryUnits"}));
}

} // namespace
} // namespace bundra::symbols
