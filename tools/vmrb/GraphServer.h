#ifndef VMRB_TOOL_GRAPHSERVER_H
#define VMRB_TOOL_GRAPHSERVER_H

#include <memory>
#include <string>

namespace vmr {

struct ViewData;

/// The web server of `vmrb view`: serves one graph's data and the page
/// built into the tool, and nothing else; no request changes anything.
///
/// Nobody but the one who has the printed link gets in:
/// - every request must carry the token, as ?token= (the link) or in the
///   cookie the first page load sets (HttpOnly, SameSite=Strict, named for
///   the port, so that two viewers on one machine keep their own); 403
///   otherwise;
/// - the Host header must name the address listened on with its port
///   (127.0.0.1, localhost or [::1] on the loopback; any IP address when
///   bound elsewhere, but never another name), so that a page of another
///   site whose name was made to resolve to 127.0.0.1 (DNS rebinding) is
///   refused even before the token is looked at; 403 otherwise;
/// - only GET and HEAD are answered (405 otherwise), no request body is
///   read, and no path maps to the file system.
class GraphServer {
public:
  /// Serves data (which must outlive the server) to holders of token.
  GraphServer(const ViewData &data, std::string token);
  ~GraphServer();
  GraphServer(const GraphServer &) = delete;
  GraphServer &operator=(const GraphServer &) = delete;

  /// Binds the listening socket: to port, or to a free port when port is 0.
  /// False, with failure set ("cannot listen on ADDR:PORT: REASON"), when
  /// the address cannot be had.
  bool listen(const std::string &address, int port, std::string &failure);
  /// The port listened on, once listen() succeeded.
  int port() const;
  /// Answers requests until stop(); returns at once if listen() failed.
  void serve();
  /// Ends serve(), from any thread; waits for nothing.
  void stop();

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

/// A new random token of 128 bits, as 32 hexadecimal digits, from the
/// kernel's random source; "" when it cannot be read.
std::string newAccessToken();

/// Whether a request's Host header names the server: "NAME:PORT" with
/// NAME one of the loopback's names, or, when the server listens beyond the
/// loopback, an IPv4 address or a bracketed IPv6 address. Names other than
/// localhost are refused, as is a missing or wrong port.
bool hostAllowed(const std::string &host, int port, bool beyondLoopback);

/// Whether address is one of the loopback interface's (127.0.0.0/8, ::1,
/// localhost).
bool isLoopbackAddress(const std::string &address);

/// The value of the cookie named name in a Cookie header, or "".
std::string cookieValue(const std::string &header, const std::string &name);

/// Compares two tokens in time that depends only on their lengths.
bool sameToken(const std::string &given, const std::string &token);

} // namespace vmr

#endif
