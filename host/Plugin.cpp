#include <vemra/Plugin.h>

#include <climits>

namespace vmr {

namespace {

// The decimal number that starts at pos; 0 when none does. Stops at INT_MAX
// rather than overflow on a long run of digits.
int numberAt(const std::string &text, std::string::size_type pos) {
  int value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    const int digit = text[pos] - '0';
    if (value > (INT_MAX - digit) / 10)
      return INT_MAX;
    value = value * 10 + digit;
  }
  return value;
}

int releaseMajor(const std::string &release) { return numberAt(release, 0); }

int releaseMinor(const std::string &release) {
  const std::string::size_type dot = release.find('.');
  return dot == std::string::npos ? 0 : numberAt(release, dot + 1);
}

} // namespace

Plugin::~Plugin() {}

std::string Plugin::icon() const { return ":/vemra/gui/icons/32/plugin.png"; }
int Plugin::major() const { return releaseMajor(release()); }
int Plugin::minor() const { return releaseMinor(release()); }
int Plugin::vemraMajor() const { return releaseMajor(vemraRelease()); }
int Plugin::vemraMinor() const { return releaseMinor(vemraRelease()); }
int Plugin::id() const { return 0; }
std::string Plugin::programmingLanguage() const { return "C++"; }

} // namespace vmr
