#ifndef TEXTFORMATS_EXPATREADER_H
#define TEXTFORMATS_EXPATREADER_H

// What the XML readers (GraphML, GEXF) share of driving expat: the document
// handed over in pieces of any size, a document type refused before it can
// declare an entity (so no entity of the document's making is ever
// expanded), the encodings expat reads, the first failure kept with its
// place and the parser stopped there, expat's own errors said as truncated,
// unsupported or malformed, and the progress reporter asked every few
// thousand elements.

#include <expat.h>

#include <cstddef>
#include <string>

#include "TextPosition.h"

namespace vmr {
class Graph;
class ProgressReporter;
} // namespace vmr

namespace textformats {

class ExpatReader {
public:
  /// namespaceSeparator: expat resolves namespaces and hands over names as
  /// "URI<separator>local"; 0 for names as the document writes them.
  ExpatReader(vmr::ProgressReporter *progress, unsigned long long totalBytes, char namespaceSeparator);
  virtual ~ExpatReader();
  ExpatReader(const ExpatReader &) = delete;
  ExpatReader &operator=(const ExpatReader &) = delete;

  /// The next bytes of the document; last is true with the final piece
  /// (which may be empty), after which finishDocument() decides.
  bool feed(const char *bytes, std::size_t size, bool last);
  const ReadFailure &failure() const { return firstFailure; }

  /// Fails at the parser's place; false. Only the first failure counts.
  bool fail(const std::string &reason);
  bool failAt(const TextPosition &at, const std::string &reason);

protected:
  /// The element's start and end; not called once the reader failed.
  virtual void startElement(const char *name, const char **attributes) = 0;
  virtual void endElement() = 0;
  /// Character data, while receiveText(true) holds.
  virtual void characters(const char *text, int length) = 0;
  /// After the last piece, when nothing failed.
  virtual bool finishDocument() = 0;
  /// The open element the document would end inside, as "<graph>"; null
  /// before the root element.
  virtual const char *openElement() const = 0;

  /// Whether expat hands over character data: only inside values, so that
  /// the white space between elements costs no call.
  void receiveText(bool on);
  /// Counts a node or an edge read, and asks the progress reporter every
  /// few thousand whether to go on; false (failed, "cancelled") when not.
  bool countElement();
  /// The bytes handed over so far, and of how many in all.
  unsigned long long bytesFed() const { return fedBytes; }
  unsigned long long documentBytes() const { return totalBytes; }

  bool hasFailed() const { return failed; }
  /// The parser's place now.
  TextPosition here() const;
  /// "line L, column C: ", the parser's place for a note.
  std::string placeText() const;
  /// Where the parser stands, in bytes; 0 before anything was read.
  unsigned long long byteIndex() const;
  /// Whether the document is in UTF-8 (by its first bytes and declaration),
  /// so that a place can be worked out from its bytes.
  bool inUtf8() const { return utf8; }

  /// The parser, for what a reader asks of it beyond the above (the input
  /// context of its buffer); null when it could not be made.
  XML_Parser parser;

private:
  static void XMLCALL onStart(void *self, const char *name, const char **attributes);
  static void XMLCALL onEnd(void *self, const char *name);
  static void XMLCALL onText(void *self, const char *text, int length);
  static void XMLCALL onDoctype(void *self, const char *, const char *, const char *, int);
  static void XMLCALL onEntity(void *self, const char *, int, const char *, int, const char *,
                               const char *, const char *, const char *);
  static void XMLCALL onXmlDeclaration(void *self, const char *, const char *encoding, int);
  static int XMLCALL onUnknownEncoding(void *self, const char *name, XML_Encoding *);

  void failFromParser(bool last);

  vmr::ProgressReporter *const progress;
  const unsigned long long totalBytes;
  unsigned long long fedBytes = 0;
  unsigned int elementsSinceProgress = 0;
  ReadFailure firstFailure;
  bool failed = false;
  bool utf8 = true;
  bool firstBytesSeen = false;
  std::string unknownEncoding;
};

/// Why a reader cannot fill graph (null, or not empty); "" when it can.
std::string unfillable(const vmr::Graph *graph);

} // namespace textformats

#endif
