/*
 * Serves a graph's prepared arrays, JSON and page assets over HTTP to a browser that holds the
 * access token. The constructor sets up the routes, listen() binds the socket and records the
 * port, and serve() then answers requests until stop(). A request first passes admit(), which
 * checks the Host header, the method and the token, and only then reaches a route. The handlers
 * share one Impl and read the view data by reference, so that data must outlive the server.
 */
#include "GraphServer.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <httplib.h>

#include "ViewAssets.h"
#include "ViewData.h"

namespace vmr {

namespace {

const char *const BINARY = "application/octet-stream";
const char *const JSON = "application/json; charset=utf-8";
const char *const TEXT = "text/plain; charset=utf-8";
/// The chunk a large array is written to the socket in.
const std::size_t CHUNK_BYTES = 1 << 20;
/// Threads answering requests: the page asks a handful of things at once.
/// Each connection answers one request and closes: an idle keep-alive
/// connection, which browsers hold open, would otherwise keep a thread
/// from the others until it timed out.
const std::size_t SERVER_THREADS = 8;

// Fills all of bytes or returns false. Either source may give fewer bytes than asked, so both
// loops go on from what they have, and a call broken off by a signal is tried again.
bool readRandom(unsigned char *bytes, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(bytes + got, count - got, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  if (got == count)
    return true;
  // Kernels without getrandom(2): the same source through its device.
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  // The device fills the buffer from its start; a part that getrandom() already gave is
  // overwritten.
  got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, bytes + got, count - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == count;
}

/// Splits "NAME:PORT" ("[ADDR]:PORT" for IPv6) into its parts; false when
/// there is no port.
bool splitHost(const std::string &host, std::string &name, std::string &port) {
  std::size_t colon;
  // An IPv6 address has colons of its own, so its port is looked for only right behind the
  // bracket: "[::1]:8080" gives "[::1]" and "8080". The brackets stay in the name.
  if (!host.empty() && host[0] == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos || close + 1 >= host.size() || host[close + 1] != ':')
      return false;
    name = host.substr(0, close + 1);
    colon = close + 1;
  } else {
    colon = host.rfind(':');
    if (colon == std::string::npos)
      return false;
    name = host.substr(0, colon);
  }
  port = host.substr(colon + 1);
  return !name.empty() && !port.empty();
}

bool isIpv4(const std::string &text) {
  in_addr address;
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// The brackets are cut off before inet_pton, which takes the bare address. Fewer than three
// characters cannot hold an address between them.
bool isBracketedIpv6(const std::string &text) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']')
    return false;
  in6_addr address;
  return inet_pton(AF_INET6, text.substr(1, text.size() - 2).c_str(), &address) == 1;
}

/// The answer to everything refused: a short reason, and the connection
/// closed, since a body the client may have sent was never read.
void refuse(httplib::Response &res, int status, const std::string &why) {
  res.status = status;
  res.set_header("Connection", "close");
  res.set_content(why + "\n", TEXT);
}

/// Sends bytes (which outlive the server) without copying them per request.
void sendBytes(httplib::Response &res, const std::string &bytes, const char *type) {
  const std::string *held = &bytes;
  // httplib calls the provider again with a new offset until the whole length is sent. An array of
  // 2.5 MiB so goes out as 1, 1 and 0.5 MiB. Only the pointer is captured, which is why the string
  // must stay in place and unchanged.
  res.set_content_provider(bytes.size(), type,
                           [held](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                             const std::size_t piece = std::min(length, CHUNK_BYTES);
                             return sink.write(held->data() + offset, piece);
                           });
}

/// The route pattern (httplib's are regular expressions) that matches path
/// alone: "/viewer.js" would also match "/viewerXjs".
std::string literalPattern(const std::string &path) {
  std::string pattern;
  for (const char c : path) {
    if (std::strchr(".^$|()[]{}*+?\\", c) != nullptr)
      pattern += '\\';
    pattern += c;
  }
  return pattern;
}

/// Unsigned decimal without sign, spaces or overflow; false otherwise.
bool parseIndex(const std::string &text, unsigned int &value) {
  // Ten digits are enough for 32 bits and cannot overflow the 64-bit conversion below. Leading
  // zeros are accepted within that length.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  // The largest value taken is 4294967294; 4294967295, with all bits set, is refused.
  if (v > 0xFFFFFFFEull)
    return false;
  value = static_cast<unsigned int>(v);
  return true;
}

} // namespace

// Sixteen random bytes give 32 hex digits, the high half of each byte first: 0x3f becomes "3f". An
// empty result means no randomness was to be had, and sameToken() matches nothing against an empty
// token.
std::string newAccessToken() {
  unsigned char bytes[16];
  if (!readRandom(bytes, sizeof bytes))
    return "";
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return token;
}

// The Host header must carry the port actually bound, so "localhost:8080" passes on port 8080 and
// plain "localhost" does not. A page loaded under some other DNS name that resolves to this
// machine sends that name here, and is refused.
bool hostAllowed(const std::string &host, int port, bool beyondLoopback) {
  std::string name, portText;
  if (!splitHost(host, name, portText) || portText != std::to_string(port))
    return false;
  if (name == "127.0.0.1" || name == "localhost" || name == "[::1]")
    return true;
  // Beyond loopback the server cannot tell which of the machine's addresses a client used, so a
  // literal IP address will do, but still no other name.
  return beyondLoopback && (isIpv4(name) || isBracketedIpv6(name));
}

bool isLoopbackAddress(const std::string &address) {
  if (address == "localhost" || address == "::1")
    return true;
  in_addr v4;
  return inet_pton(AF_INET, address.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// Walks the header piece by piece between semicolons. In "x=1; vmrb_view_8080=ab" the first piece
// has another name, the second is entered after its space and gives "ab". The name must match in
// full, a piece without "=" is passed over, and the first match wins.
std::string cookieValue(const std::string &header, const std::string &name) {
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(';', at);
    if (end == std::string::npos)
      end = header.size();
    std::size_t first = header.find_first_not_of(' ', at);
    if (first != std::string::npos && first < end) {
      const std::size_t equals = header.find('=', first);
      if (equals != std::string::npos && equals < end && header.compare(first, equals - first, name) == 0)
        return header.substr(equals + 1, end - equals - 1);
    }
    at = end + 1;
  }
  return "";
}

bool sameToken(const std::string &given, const std::string &token) {
  if (given.size() != token.size() || token.empty())
    return false;
  // Differences are gathered over the full length instead of stopping at the first, so the time
  // taken does not tell how many leading characters were right.
  unsigned char differ = 0;
  for (std::size_t i = 0; i < token.size(); ++i)
    differ |= static_cast<unsigned char>(given[i] ^ token[i]);
  return differ == 0;
}

// The request handlers capture this object's address, so it must stay where it is while the server
// lives. port and beyondLoopback are set in listen(), before serve() lets requests in; afterwards
// they are only read.
struct GraphServer::Impl {
  const ViewData &data;
  const std::string token;
  httplib::Server server;
  int port = 0;
  bool beyondLoopback = false;
  bool bound = false;

  Impl(const ViewData &data, std::string token) : data(data), token(std::move(token)) {}

  // Browsers do not keep cookies apart by port, so the port is part of the name; two viewers on
  // one host would otherwise overwrite each other's token.
  std::string cookieName() const { return "vmrb_view_" + std::to_string(port); }

  // The link brings the token as a parameter on the first visit; the page's later requests bring
  // it as the cookie. A wrong parameter does not rule out a right cookie.
  bool holdsToken(const httplib::Request &req) const {
    if (req.has_param("token") && sameToken(req.get_param_value("token"), token))
      return true;
    return sameToken(cookieValue(req.get_header_value("Cookie"), cookieName()), token);
  }

  /// Every request passes here before it is routed.
  httplib::Server::HandlerResponse admit(const httplib::Request &req, httplib::Response &res) const {
    // Handled ends the request with the answer already set; Unhandled passes it on to the routes.
    if (!hostAllowed(req.get_header_value("Host"), port, beyondLoopback)) {
      refuse(res, 403, "forbidden: the Host header does not name this viewer's address");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method != "GET" && req.method != "HEAD") {
      res.set_header("Allow", "GET, HEAD");
      refuse(res, 405, "method not allowed: this viewer only reads");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!holdsToken(req)) {
      refuse(res, 403, "forbidden: open the link that vmrb view printed (it holds the access token)");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  void servePage(const httplib::Request &req, httplib::Response &res) const {
    // The link's token becomes a cookie, and the address bar loses it.
    if (req.has_param("token")) {
      // HttpOnly keeps the token from scripts, and SameSite=Strict keeps the browser from sending
      // it with requests that other sites start.
      res.set_header("Set-Cookie", cookieName() + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
      // A 303 makes the browser fetch "/" afresh, now with the cookie and without the parameter,
      // so the next pass serves the page itself.
      res.set_redirect("/", 303);
      return;
    }
    serveAsset("/index.html", res);
  }

  void serveAsset(const std::string &path, httplib::Response &res) const {
    // The table ends at an entry whose path is null.
    for (const PageAsset *a = PAGE_ASSETS; a->path != nullptr; ++a)
      if (path == a->path) {
        res.set_content(reinterpret_cast<const char *>(a->bytes), a->size, a->contentType);
        return;
      }
    refuse(res, 404, "not found");
  }

  void routes() {
    server.Get("/", [this](const httplib::Request &req, httplib::Response &res) { servePage(req, res); });
    for (const PageAsset *a = PAGE_ASSETS; a->path != nullptr; ++a) {
      const std::string path = a->path;
      server.Get(literalPattern(path),
                 [this, path](const httplib::Request &, httplib::Response &res) { serveAsset(path, res); });
    }
    // Takes a pointer to a member, so one handler body serves all the arrays; the string is looked
    // up in data when a request comes.
    const auto array = [this](const char *path, const std::string ViewData::*bytes) {
      server.Get(path, [this, bytes](const httplib::Request &, httplib::Response &res) {
        sendBytes(res, data.*bytes, BINARY);
      });
    };
    array("/api/positions", &ViewData::positions);
    array("/api/node-colours", &ViewData::nodeColours);
    array("/api/node-sizes", &ViewData::nodeSizes);
    array("/api/node-ids", &ViewData::nodeIds);
    array("/api/edges", &ViewData::edges);
    array("/api/edge-colours", &ViewData::edgeColours);
    array("/api/labels", &ViewData::labels);
    server.Get("/api/graph", [this](const httplib::Request &, httplib::Response &res) {
      sendBytes(res, data.summary, JSON);
    });
    server.Get("/api/node", [this](const httplib::Request &req, httplib::Response &res) {
      unsigned int index = 0;
      // An unreadable index and one without details both end as an empty string, and so as the
      // same 404.
      const std::string details = parseIndex(req.get_param_value("index"), index) ? nodeDetails(data, index) : "";
      if (details.empty())
        return refuse(res, 404, "no such node");
      res.set_content(details, JSON);
    });
    server.Get("/api/property", [this](const httplib::Request &req, httplib::Response &res) {
      std::string summary, values;
      if (!propertyValues(data, req.get_param_value("name"), summary, values))
        return refuse(res, 404, "no property of that name to colour or size by");
      // Only part=values gets the binary values; any other part, or none, gets the JSON summary.
      res.set_content(req.get_param_value("part") == "values" ? values : summary,
                      req.get_param_value("part") == "values" ? BINARY : JSON);
    });
    server.Get("/api/subgraph", [this](const httplib::Request &req, httplib::Response &res) {
      unsigned int id = 0;
      std::string indices;
      // The flag is false only for part=edges; a missing or different part passes true.
      if (!parseIndex(req.get_param_value("id"), id) ||
          !subgraphMembers(data, id, req.get_param_value("part") != "edges", indices))
        return refuse(res, 404, "no such subgraph");
      res.set_content(indices, BINARY);
    });
  }

  void configure() {
    // httplib takes ownership of the pool returned here.
    server.new_task_queue = [] { return new httplib::ThreadPool(SERVER_THREADS); };
    server.set_payload_max_length(0);
    // httplib's default also sets SO_REUSEPORT, which lets a second server
    // (of the same user) bind the very port and take a share of the
    // connections, tokens and all; SO_REUSEADDR alone only allows a quick
    // restart on the port.
    server.set_socket_options([](socket_t sock) {
      const int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // In seconds: a client that connects and sends nothing would otherwise hold one of the few
    // threads for longer.
    server.set_read_timeout(10);
    server.set_keep_alive_max_count(1);
    // Said on every answer: nothing is cached or framed, and the page runs
    // only its own code against its own server.
    server.set_default_headers({{"Cache-Control", "no-store"},
                                {"X-Content-Type-Options", "nosniff"},
                                {"X-Frame-Options", "DENY"},
                                {"Referrer-Policy", "no-referrer"},
                                {"Cross-Origin-Resource-Policy", "same-origin"},
                                {"Cross-Origin-Opener-Policy", "same-origin"},
                                {"Content-Security-Policy",
                                 "default-src 'none'; script-src 'self'; style-src 'self'; "
                                 "img-src 'self' data:; connect-src 'self'; base-uri 'none'; "
                                 "form-action 'none'; frame-ancestors 'none'"}});
    server.set_pre_routing_handler(
        [this](const httplib::Request &req, httplib::Response &res) { return admit(req, res); });
    // refuse() has already given its answers a body, and those stay as they are. An error raised
    // by httplib itself without one gets its status number as text.
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
      if (res.body.empty())
        res.set_content(std::to_string(res.status) + "\n", TEXT);
    });
    routes();
  }
};

GraphServer::GraphServer(const ViewData &data, std::string token)
    : impl(new Impl(data, std::move(token))) {
  // Runs before the port is known, which works because the handlers read the port and build the
  // cookie name for each request.
  impl->configure();
}

GraphServer::~GraphServer() = default;

bool GraphServer::listen(const std::string &address, int port, std::string &failure) {
  // Cleared so that an error left by some earlier call is not reported as the reason; if it is
  // still 0 after a failure, the message gives no reason.
  errno = 0;
  impl->beyondLoopback = !isLoopbackAddress(address);
  int bound = port;
  // Port 0 lets the system choose a free port, and bound then holds the one it chose.
  if (port == 0)
    bound = impl->server.bind_to_any_port(address);
  else if (!impl->server.bind_to_port(address, port))
    bound = -1;
  if (bound <= 0) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    failure = "cannot listen on " + address + ":" + std::to_string(port) +
              (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
    return false;
  }
  // Must be set before serve(): admit() compares the Host header with this port.
  impl->port = bound;
  impl->bound = true;
  return true;
}

int GraphServer::port() const { return impl->port; }

// Blocks its caller until stop(), and returns at once if listen() has not succeeded.
void GraphServer::serve() {
  if (impl->bound)
    impl->server.listen_after_bind();
}

// Since serve() keeps its own thread busy, this call has to come from another one.
void GraphServer::stop() { impl->server.stop(); }

} // namespace vmr
