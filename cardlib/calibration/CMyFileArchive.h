#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reader of a box file: numbers in text, separated by white space, written
// as "%d" (integers) and "%f" (doubles), read in the C locale whatever the
// process's locale says. A value that is missing or is no number of its
// kind fails the read; so does a count of values that the file cannot hold.
class CMyFileArchive
{
public:
    // False when the file cannot be read.
    bool Open(const std::string& path);

    // Each false at the end of the file or on a word that is no number of
    // its kind (an unsigned value may be written signed, as "%d" writes it).
    bool Read(uint32_t& value);
    bool Read(int32_t& value);
    bool Read(double& value);
    // count doubles into out; false (out untouched) when the file holds fewer.
    bool Read(std::vector<double>& out, int64_t count);

    // Values not yet read.
    int64_t ValuesLeft() const;

private:
    // The next word, or false at the end.
    bool NextWord(std::string& word);

    std::vector<std::string> m_words;
    size_t m_next = 0;
};
