#pragma once

#include <memory>
#include <string>

namespace bundra::operations {

// An archive that passed the publish checks, with what its upload sends.
struct PublishableKpar {
    std::string normalized_publisher;
    std::string normalized_name;
    std::string version; // as `.project.json` writes it
    // The compact JSON object of the upload's `metadata` part.
    std::string metadata_json;
    // The whole archive file as checked and digested; shared, never changed.
    std::shared_ptr<const std::string> kpar_bytes;
};

} // namespace bundra::operations
