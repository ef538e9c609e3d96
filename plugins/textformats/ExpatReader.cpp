/*
 * Drives an expat parser over a document fed in pieces and hands what it finds to startElement(),
 * endElement() and characters(). Pieces go to feed() in document order, the final one with last
 * true, after which finishDocument() decides the result. The static callbacks get the reader back
 * from expat's user data. The first failure, from expat or from a handler, is kept with its place,
 * stops the parser and makes later calls of feed() return false.
 */
#include "ExpatReader.h"

#include <vemra/Graph.h>
#include <vemra/ProgressReporter.h>

#include "ValueText.h"

namespace textformats {

namespace {

/// Elements between two questions to the progress reporter.
const unsigned int PROGRESS_STEP = 1u << 14;

} // namespace

ExpatReader::ExpatReader(vmr::ProgressReporter *progress, unsigned long long totalBytes,
                         char namespaceSeparator)
    : parser(namespaceSeparator != 0 ? XML_ParserCreateNS(nullptr, namespaceSeparator)
                                     : XML_ParserCreate(nullptr)),
      progress(progress), totalBytes(totalBytes) {
  if (parser == nullptr) {
    // The constructor still returns without a parser: the failure is recorded, and feed() returns
    // false before it would use the null pointer.
    fail("out of memory: no XML parser");
    return;
  }
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, &ExpatReader::onStart, &ExpatReader::onEnd);
  XML_SetStartDoctypeDeclHandler(parser, &ExpatReader::onDoctype);
  XML_SetEntityDeclHandler(parser, &ExpatReader::onEntity);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetXmlDeclHandler(parser, &ExpatReader::onXmlDeclaration);
  XML_SetUnknownEncodingHandler(parser, &ExpatReader::onUnknownEncoding, this);
}

ExpatReader::~ExpatReader() {
  if (parser != nullptr)
    XML_ParserFree(parser);
}

// Returns false in every case, so that callers can return it directly. Later failures are dropped:
// a stopped parser makes XML_Parse() report an abort, which must not replace the real reason.
bool ExpatReader::failAt(const TextPosition &at, const std::string &reason) {
  if (!failed) {
    failed = true;
    firstFailure.line = at.line;
    firstFailure.column = at.column;
    firstFailure.offset = at.offset;
    firstFailure.reason = reason;
    if (parser != nullptr)
      XML_StopParser(parser, XML_FALSE);
  }
  return false;
}

bool ExpatReader::fail(const std::string &reason) { return failAt(here(), reason); }

unsigned long long ExpatReader::byteIndex() const {
  const XML_Index at = parser == nullptr ? -1 : XML_GetCurrentByteIndex(parser);
  // expat gives -1 when it has no position; the count of bytes fed stands in.
  return at < 0 ? fedBytes : static_cast<unsigned long long>(at);
}

TextPosition ExpatReader::here() const {
  TextPosition at;
  if (parser == nullptr)
    return at;
  at.line = XML_GetCurrentLineNumber(parser);
  // expat counts columns from 0, so the first character of a line moves from 0 to 1.
  at.column = XML_GetCurrentColumnNumber(parser) + 1;
  at.offset = byteIndex();
  return at;
}

std::string ExpatReader::placeText() const {
  const TextPosition at = here();
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": ";
}

void ExpatReader::failFromParser(bool last) {
  const XML_Error code = XML_GetErrorCode(parser);
  // These codes mean a cut document only at the last piece. "<a><b>" ending there gives
  // XML_ERROR_NO_ELEMENTS although elements were seen, so openElement() decides which message is
  // given.
  const bool endsEarly = last && (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
                                  code == XML_ERROR_PARTIAL_CHAR ||
                                  code == XML_ERROR_UNCLOSED_CDATA_SECTION);
  if (endsEarly) {
    const char *open = openElement();
    fail("truncated: the document ends " +
         (open == nullptr ? std::string("before the root element") : std::string("inside ") + open));
  } else if (code == XML_ERROR_UNKNOWN_ENCODING) {
    fail("unsupported: the encoding \"" + unknownEncoding +
         "\"; documents in UTF-8, UTF-16, ISO-8859-1 or US-ASCII are read");
  } else if (code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH) {
    fail("unsupported: entity expansion beyond expat's amplification limit");
  } else {
    fail(std::string("malformed: ") + XML_ErrorString(code));
  }
}

bool ExpatReader::feed(const char *bytes, std::size_t size, bool last) {
  if (failed)
    return false;
  // expat takes an int length: hand over huge pieces in parts.
  const std::size_t most = 1u << 30;
  // Only the final part carries last. A piece of 2.5 GiB goes as two parts of 1 GiB and a rest of
  // 512 MiB, each within an int.
  while (size > most) {
    if (!feed(bytes, most, false))
      return false;
    bytes += most;
    size -= most;
  }
  // A document in UTF-16 starts with a byte order mark or a zero byte in
  // one of its first two.
  if (!firstBytesSeen && size >= 2) {
    firstBytesSeen = true;
    const unsigned char a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
    if (a == 0 || b == 0 || (a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE))
      utf8 = false;
  }
  // Counted before parsing, so that progress reported from a handler includes the piece in hand.
  fedBytes += size;
  if (XML_Parse(parser, bytes, int(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
    if (!failed)
      failFromParser(last);
    return false;
  }
  if (failed)
    return false;
  return !last || finishDocument();
}

void ExpatReader::receiveText(bool on) {
  XML_SetCharacterDataHandler(parser, on ? &ExpatReader::onText : nullptr);
}

// The reporter is asked at every 16384th call (1 << 14), which keeps its cost per element low; a
// false answer becomes the failure "cancelled".
bool ExpatReader::countElement() {
  if (++elementsSinceProgress < PROGRESS_STEP)
    return true;
  elementsSinceProgress = 0;
  if (progress == nullptr || progress->progress(fedBytes, totalBytes))
    return true;
  return fail("cancelled");
}

void XMLCALL ExpatReader::onStart(void *self, const char *name, const char **attributes) {
  ExpatReader *reader = static_cast<ExpatReader *>(self);
  // expat may still deliver some callbacks after XML_StopParser(), so a failed reader ignores
  // them.
  if (!reader->failed)
    reader->startElement(name, attributes);
}

void XMLCALL ExpatReader::onEnd(void *self, const char *) {
  ExpatReader *reader = static_cast<ExpatReader *>(self);
  if (!reader->failed)
    reader->endElement();
}

void XMLCALL ExpatReader::onText(void *self, const char *text, int length) {
  static_cast<ExpatReader *>(self)->characters(text, length);
}

void XMLCALL ExpatReader::onDoctype(void *self, const char *, const char *, const char *, int) {
  static_cast<ExpatReader *>(self)->fail("unsupported: document type declarations");
}

void XMLCALL ExpatReader::onEntity(void *self, const char *, int, const char *, int, const char *,
                                   const char *, const char *, const char *) {
  static_cast<ExpatReader *>(self)->fail("unsupported: document type declarations");
}

void XMLCALL ExpatReader::onXmlDeclaration(void *self, const char *, const char *encoding, int) {
  // A declaration may name no encoding, which leaves the flag alone. A name other than UTF-8
  // clears it, even US-ASCII.
  if (encoding != nullptr && !equalsIgnoringCase(encoding, "UTF-8"))
    static_cast<ExpatReader *>(self)->utf8 = false;
}

int XMLCALL ExpatReader::onUnknownEncoding(void *self, const char *name, XML_Encoding *) {
  // Kept for failFromParser(), which runs only after this refusal has ended XML_Parse().
  static_cast<ExpatReader *>(self)->unknownEncoding = name;
  return XML_STATUS_ERROR;
}

// An empty result means the graph can be filled; otherwise it is the reason why not.
std::string unfillable(const vmr::Graph *graph) {
  if (graph == nullptr)
    return "rejected: no graph to fill";
  if (graph->numberOfNodes() != 0 || graph->numberOfEdges() != 0)
    return "rejected: the graph to fill is not empty (" + std::to_string(graph->numberOfNodes()) +
           " nodes, " + std::to_string(graph->numberOfEdges()) + " edges)";
  return "";
}

} // namespace textformats
