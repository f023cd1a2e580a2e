#pragma once
// A record is an XML element whose child elements are its fields, addressed by position.
#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <vector>

// The i-th child element of a record (0 = record number). Throws RunError MissingField
// when the record has fewer children.
pugi::xml_node FieldNode(pugi::xml_node record, int i);
QString Field(pugi::xml_node record, int i);
void SetField(pugi::xml_node record, int i, const QString& text);
int FieldCount(pugi::xml_node record);

// Element text as QString and back, UTF-8.
QString NodeText(pugi::xml_node element);
void SetNodeText(pugi::xml_node element, const QString& text);

// A record handed out by a Get operation: a deep copy the caller owns.
class cRecord {
 public:
  cRecord() = default;
  explicit cRecord(pugi::xml_node source);  // deep copy of source
  cRecord(cRecord&&) noexcept = default;
  cRecord& operator=(cRecord&&) noexcept = default;

  bool IsNull() const { return !doc_ || !node(); }
  pugi::xml_node node() const { return doc_ ? doc_->first_child() : pugi::xml_node(); }
  QString Field(int i) const { return ::Field(node(), i); }
  void SetField(int i, const QString& text) { ::SetField(node(), i, text); }
  void Reset() { doc_.reset(); }

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

// The records of a document, in file order. The nodes are the document's own: a change
// made through one changes the document in memory. Empty when the container has none.
using RecordList = std::vector<pugi::xml_node>;
