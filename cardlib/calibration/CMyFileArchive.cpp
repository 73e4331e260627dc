/*
 * Splits a whole box file into whitespace-separated words in Open, then hands them out one at a
 * time. Each word is parsed in the C locale through strtoll_l or strtod_l. Open must come first,
 * and each Read consumes one word even when the parse fails.
 */
#include "CMyFileArchive.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

// A box file holds a few thousand values; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

locale_t CLocale()
{
    // Created once on first use and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool ParseInteger(const std::string& word, long long& out)
{
    char* end = nullptr;
    errno = 0;
    out = strtoll_l(word.c_str(), &end, 10, CLocale());
    // The whole word must be a number: "12" passes, while "12x" and out-of-range values fail.
    return errno == 0 && end != word.c_str() && *end == '\0';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

bool CMyFileArchive::Open(const std::string& path)
{
    // Cleared first, so a file that cannot be opened leaves nothing to read.
    m_words.clear();
    m_next = 0;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return false;
    const QByteArray text = file.readAll();
    std::string word;
    for (const char c : text) {
        if (!IsSpace(c)) {
            word += c;
            continue;
        }
        if (!word.empty())
            m_words.push_back(std::move(word));
        word.clear();
    }
    if (!word.empty())
        m_words.push_back(std::move(word));
    return true;
}

bool CMyFileArchive::NextWord(std::string& word)
{
    if (m_next >= m_words.size())
        return false;
    word = m_words[m_next++];
    return true;
}

bool CMyFileArchive::Read(uint32_t& value)
{
    std::string word;
    long long v = 0;
    if (!NextWord(word) || !ParseInteger(word, v))
        return false;
    // Signed values are accepted and wrap, so "-1" becomes 4294967295.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max())
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool CMyFileArchive::Read(int32_t& value)
{
    std::string word;
    long long v = 0;
    if (!NextWord(word) || !ParseInteger(word, v))
        return false;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool CMyFileArchive::Read(double& value)
{
    std::string word;
    if (!NextWord(word))
        return false;
    char* end = nullptr;
    const double v = strtod_l(word.c_str(), &end, CLocale());
    if (end == word.c_str() || *end != '\0')
        return false;
    value = v;
    return true;
}

bool CMyFileArchive::Read(std::vector<double>& out, int64_t count)
{
    // Checking against the words left bounds the allocation by the file's contents. A failure
    // part-way leaves out untouched, but the words already read stay consumed.
    if (count < 0 || count > ValuesLeft())
        return false;
    std::vector<double> values(static_cast<size_t>(count));
    for (double& v : values) {
        if (!Read(v))
            return false;
    }
    out.swap(values);
    return true;
}

int64_t CMyFileArchive::ValuesLeft() const
{
    return static_cast<int64_t>(m_words.size() - m_next);
}
