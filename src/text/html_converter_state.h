#pragma once

// The state of one HtmlToText conversion; private to html_to_text.cpp.

#include <cstddef>
#include <string>

namespace quillet {

// State of one conversion.
struct t_htmlconverterstate {
    // The result so far is the first outSize bytes of out; the bytes after
    // them are room for the next writes.
    std::string out;
    std::size_t outSize = 0;
    // Text since the last "<", which goes to out at the next "<" and at the
    // end, after whatever a stray ">" adds to out meanwhile. It is kept at the
    // end of out itself, from pendingStart on, until a stray ">" adds to out;
    // then it moves here until the next "<".
    std::string pending;
    bool pendingInOut = true;
    std::size_t pendingStart = 0;
    // The text of a tag that could not be read in place in one step, while
    // inside it. Only the kind of a tag outlives its ">": a stray ">" repeats
    // the effects of the last tag, and the conversion keeps that kind.
    std::string tag;
    std::string entity; // the character reference being read, from its "&"
    std::string link; // the target of the most recent anchor
    char prev = '\0'; // the last character not skipped, whitespace mapped to a blank
    bool inTag = false;
    bool inEntity = false;
    bool inScript = false;
    bool inHead = false;
    // Text is dropped inside script and head and directly after a title or
    // style tag; follows inScript, inHead and the last tag.
    bool dropText = false;
    // A "/a" without a new anchor repeats the last target. The repeats may add
    // at most as many bytes as the input holds, so a hostile body cannot make
    // the output grow with the square of its size.
    bool linkShown = false;
    std::size_t repeatBudget = 0;
};

} // namespace quillet
