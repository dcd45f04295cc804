/*
 * Joins two configurations by moving the second's entries behind the first's, so argument order
 * alone decides entry order and duplicates are kept.
 */
#include "core/config/config.hpp"

#include <iterator>

namespace bundra::config {
namespace {

template <class T>
void append(std::vector<T>& to, std::vector<T>&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

} // namespace

Config extend_config(Config first, Config second) {
    append(first.index, std::move(second.index));
    append(first.project, std::move(second.project));
    return first;
}

} // namespace bundra::config
