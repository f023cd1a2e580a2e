/*
 * Reads and writes record fields by position among the child elements, with text held as UTF-8.
 * Field and SetField both go through FieldNode, so a missing position throws instead of yielding
 * an empty text.
 */
#include "Record.h"

#include "common/mErrors.h"

pugi::xml_node FieldNode(pugi::xml_node record, int i) {
  if (record && i >= 0) {
    int k = 0;
    for (pugi::xml_node c = record.first_child(); c; c = c.next_sibling()) {
      // Comments and loose text between fields are not counted, so they cannot shift the
      // positions.
      if (c.type() != pugi::node_element) continue;
      if (k == i) return c;
      ++k;
    }
  }
  throw RunError(ErrNo::MissingField, QStringLiteral("field %1").arg(i));
}

QString NodeText(pugi::xml_node element) { return QString::fromUtf8(element.text().get()); }

void SetNodeText(pugi::xml_node element, const QString& text) {
  // Filtering bytes cannot split a character: in UTF-8, each byte of a multi-byte character is
  // 0x80 or above.
  QByteArray utf8 = text.toUtf8();
  // No XML reader accepts these, not even written as references; tab and line ends stay.
  utf8.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; });
  if (!element.text().set(utf8.constData())) throw RunError(ErrNo::OutOfMemory);
}

QString Field(pugi::xml_node record, int i) { return NodeText(FieldNode(record, i)); }

void SetField(pugi::xml_node record, int i, const QString& text) { SetNodeText(FieldNode(record, i), text); }

int FieldCount(pugi::xml_node record) {
  int n = 0;
  for (pugi::xml_node c = record.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) ++n;
  return n;
}

// Copies the node into a document of its own, so edits to the copy leave the source unchanged.
cRecord::cRecord(pugi::xml_node source) {
  if (!source) throw RunError(ErrNo::RecordNotFound);
  doc_ = std::make_unique<pugi::xml_document>();
  if (!doc_->append_copy(source)) throw RunError(ErrNo::OutOfMemory);
}
