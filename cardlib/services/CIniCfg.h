#pragma once

#include <string>

// Access to one INI file of the card library (group, key, value as text).
// Every call opens the file anew, so a write is on disk when it returns and
// keys written by other programs are seen at once; keys this library does not
// own are kept as they are when it writes. A write replaces the file whole or
// not at all (a failure goes to the error log), and nothing unwritten stays
// behind for other readers of the file.
class CIniCfg
{
public:
    CIniCfg() = default;
    // A file under the library's ini folder.
    explicit CIniCfg(const std::string& fileName);
    // The axis file (or the named device file); isAxisFile tells which.
    CIniCfg(const std::string& fileName, bool& isAxisFile);
    virtual ~CIniCfg() = default;

    void SetIniFile(const std::string& path) { m_path = path; }
    const std::string& Path() const { return m_path; }

    // With read false the default comes back and the file is not opened.
    // A present value that is not a number reads as 0; a decimal value is
    // truncated towards zero.
    int GetProfileInt(const char* group, const char* key, int def, bool read = true) const;
    double GetProfileDouble(const char* group, const char* key, double def, bool read = true) const;
    std::string GetProfileString(const char* group, const char* key, const std::string& def) const;
    // False when the file could not be written.
    bool SetProfileInt(const char* group, const char* key, int value) const;
    bool SetProfileDouble(const char* group, const char* key, double value) const;

private:
    bool ReadText(const char* group, const char* key, std::string& out) const;
    bool Write(const char* group, const char* key, const std::string& value) const;

    std::string m_path;
};

// An accessor on the library's settings file "REDuroRiza.cfg".
CIniCfg SettingsFile();
