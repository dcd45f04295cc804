#include "platform/process/process_tree_kill.hpp"

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

namespace platform::process {
namespace {

// A bound on what is walked: a program's helpers are a handful, never thousands.
constexpr std::size_t kMostProcesses = 4096;

// The children of every thread of `pid`, as the system lists them.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr) return children;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream listed(tasks + "/" + entry->d_name + "/children");
        for (pid_t child = 0; listed >> child;)
            children.push_back(child);
    }
    ::closedir(dir);
    return children;
}

} // namespace

void kill_process_tree(pid_t root) {
    std::vector<pid_t> found{root};
    for (std::size_t i = 0; i < found.size() && found.size() < kMostProcesses; ++i) {
        ::kill(found[i], SIGSTOP);
        for (const pid_t child : children_of(found[i]))
            found.push_back(child);
    }
    for (const pid_t pid : found)
        ::kill(pid, SIGKILL);
}

} // namespace platform::process
