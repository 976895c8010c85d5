#pragma once

#include <string>

/// A fresh folder made HOME for as long as the object lives, so preference
/// stores written meanwhile land there and nowhere else. It is made under the
/// current HOME (under /tmp when HOME is unset or empty); at destruction the
/// former HOME, or its absence, is put back and the folder removed with all
/// it holds.
class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    /// Whether the folder could be made (HOME is left alone when not).
    bool isValid() const { return !m_path.empty(); }
    /// The folder, empty when it could not be made.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::string m_oldHome;
    bool m_hadHome = false;
};
