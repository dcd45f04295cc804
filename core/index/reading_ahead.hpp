#pragma once

namespace bundra::index {

// While it lives, the `versions.json` this thread fetches are read ahead of their turn: the
// answer, or its failure, and the records its fetch wrote are held in the environment and handed
// out, records first, to the first question outside such a scope, where reading them one at a
// time would have fetched them.
class ReadingAhead {
public:
    ReadingAhead();
    ~ReadingAhead();
    ReadingAhead(const ReadingAhead&) = delete;
    ReadingAhead& operator=(const ReadingAhead&) = delete;

    static bool active();

private:
    bool previous_;
};

} // namespace bundra::index
