// The name tables as an index image keeps them: each table as its keys in ascending order, each with its list.
#include <cstddef>
#include <iterator>
#include <utility>

#include "vlog_semantic/workspace/tables.hpp"

namespace vlog_semantic::workspace {
namespace {

using image::Reader;
using image::Writer;

constexpr auto SymbolKinds = std::to_underlying(SymbolKind::Sequence) + 1u;

// Which of a definition's optional parts follow it.
enum DefParts : std::uint8_t {
  SecondRange = 1,
  SecondLine = 2,
  Positions = 4,
  InterfaceUnknown = 8,
  AllDefParts = 15,
};

void put(Writer& out, TextRange range) {
  out.u32(range.start);
  out.u32(range.end);
}

void put(Writer& out, vlog_parser::Utf16Position position) {
  out.u32(position.line);
  out.u32(position.character);
}

void put(Writer& out, const EditorPositions& positions) {
  put(out, positions.name_start);
  put(out, positions.name_end);
  put(out, positions.start);
  put(out, positions.end);
}

void put(Writer& out, const DeclSite& site) {
  out.text(site.name);
  put(out, site.name_range);
  put(out, site.range);
}

void put(Writer& out, const Def& def) {
  out.u32(std::to_underlying(def.file));
  out.u8(std::to_underlying(def.kind));
  out.u8(static_cast<std::uint8_t>((def.second_range ? SecondRange : 0) | (def.lines.second_line ? SecondLine : 0) |
                                   (def.lines.positions ? Positions : 0) |
                                   (def.interface_unknown ? InterfaceUnknown : 0)));
  put(out, def.name_range);
  put(out, def.range);
  if (def.second_range) put(out, *def.second_range);
  out.u32(def.lines.line);
  if (def.lines.second_line) out.u32(*def.lines.second_line);
  if (def.lines.positions) put(out, *def.lines.positions);
  out.text(def.type_name);
}

void put(Writer& out, const NameEntry& entry) {
  out.u32(std::to_underlying(entry.file));
  out.text(entry.name);
}

void put(Writer& out, const InstantiationEdge& edge) {
  out.u32(std::to_underlying(edge.file));
  put(out, edge.unit);
  put(out, edge.type_range);
  out.u32(static_cast<std::uint32_t>(edge.instances.size()));
  for (const InstanceOccurrence& instance : edge.instances) {
    put(out, static_cast<const DeclSite&>(instance));
    put(out, instance.positions);
  }
}

void put(Writer& out, const InheritanceEdge& edge) {
  out.u32(std::to_underlying(edge.file));
  put(out, static_cast<const DeclSite&>(edge));
}

void put(Writer& out, const InFile<Reexport>& reexport) {
  out.u32(std::to_underlying(reexport.file));
  out.text(reexport.source);
  out.text(reexport.name);
}

void put(Writer& out, const DefineEntry& entry) {
  out.u32(std::to_underlying(entry.file));
  out.u32(entry.index);
}

template <class Entry>
void put(Writer& out, const NameTable<Entry>& table) {
  out.u32(static_cast<std::uint32_t>(table.size()));
  for (const auto& [key, list] : table) {
    out.text(key);
    out.u32(static_cast<std::uint32_t>(list.size()));
    for (const Entry& entry : list) put(out, entry);
  }
}

// Every table, in the order an image keeps them, with the number of pieces it takes: the largest are cut into
// shares of about equal size.
template <class Visit>
void each_table(Visit visit) {
  visit(&NameTables::units, 1);
  visit(&NameTables::members, NameTables::Shares);
  visit(&NameTables::hier_members, NameTables::Shares);
  visit(&NameTables::owners, NameTables::Shares);
  visit(&NameTables::instantiations, 1);
  visit(&NameTables::inheritance, 1);
  visit(&NameTables::bases, 1);
  visit(&NameTables::reexports, 1);
  visit(&NameTables::defines, 1);
}

template <class Entry>
void put_value(Writer& out, const std::vector<Entry>& list) {
  out.u32(static_cast<std::uint32_t>(list.size()));
  for (const Entry& entry : list) put(out, entry);
}

void put_value(Writer& out, const NameTable<Def>& table) { put(out, table); }

// Share `share` of a table cut into `shares` pieces of an image, each holding keys with their values up to its end:
// its keys in ascending order, cut into runs of as many keys each.
template <class Table>
void put_share(Writer& out, const Table& table, std::size_t share, std::size_t shares) {
  const std::size_t first = table.size() * share / shares, end = table.size() * (share + 1) / shares;
  auto key = std::next(table.begin(), static_cast<std::ptrdiff_t>(first));
  for (std::size_t at = first; at < end; ++at, ++key) {
    out.text(key->first);
    put_value(out, key->second);
  }
}

// Each entry is built where its list keeps it and each text becomes its string once, so that reading an image
// costs the allocations of the tables themselves and little else.
class TableReader {
 public:
  TableReader(Reader& in, std::uint32_t files) : in_(in), files_(files) {}

  TextRange range() {
    const std::uint32_t start = in_.u32();
    return {start, in_.u32()};
  }

  vlog_parser::Utf16Position position() {
    const std::uint32_t line = in_.u32();
    return {line, in_.u32()};
  }

  EditorPositions positions() {
    EditorPositions positions;
    positions.name_start = position();
    positions.name_end = position();
    positions.start = position();
    positions.end = position();
    return positions;
  }

  void get(DeclSite& site) {
    site.name = in_.text();
    site.name_range = range();
    site.range = range();
  }

  void add(std::vector<Def>& list) {
    Def& def = list.emplace_back();
    def.file = file();
    const std::uint8_t kind = in_.u8();
    const std::uint8_t parts = in_.u8();
    if (kind >= SymbolKinds || (parts & ~AllDefParts) != 0) in_.fail();
    def.kind = static_cast<SymbolKind>(kind);
    def.name_range = range();
    def.range = range();
    if (parts & SecondRange) def.second_range = range();
    def.lines.line = in_.u32();
    if (parts & SecondLine) def.lines.second_line = in_.u32();
    if (parts & Positions) def.lines.positions = positions();
    def.type_name = in_.text();
    def.interface_unknown = (parts & InterfaceUnknown) != 0;
  }

  void add(std::vector<NameEntry>& list) {
    const FileId at = file();
    list.push_back({at, std::string(in_.text())});
  }

  void add(std::vector<InstantiationEdge>& list) {
    InstantiationEdge& edge = list.emplace_back();
    edge.file = file();
    get(edge.unit);
    edge.type_range = range();
    const std::uint32_t instances = in_.count(36);
    edge.instances.reserve(instances);
    for (std::uint32_t each = 0; each < instances; ++each) {
      InstanceOccurrence& instance = edge.instances.emplace_back();
      get(static_cast<DeclSite&>(instance));
      instance.positions = positions();
    }
  }

  void add(std::vector<InheritanceEdge>& list) {
    InheritanceEdge& edge = list.emplace_back();
    edge.file = file();
    get(static_cast<DeclSite&>(edge));
  }

  void add(std::vector<InFile<Reexport>>& list) {
    InFile<Reexport>& reexport = list.emplace_back();
    reexport.file = file();
    reexport.source = in_.text();
    reexport.name = in_.text();
  }

  void add(std::vector<DefineEntry>& list) {
    const FileId at = file();
    list.push_back({at, in_.u32()});
  }

  template <class Entry>
  void get_value(std::vector<Entry>& list) {
    const std::uint32_t size = in_.count(4);
    list.reserve(size);
    for (std::uint32_t entry = 0; entry < size && !in_.failed(); ++entry) add(list);
  }

  void get_value(NameTable<Def>& table) { get(table); }

  // The keys were written in ascending order, so each goes in at the end. No key comes twice and no value is empty.
  template <class Table>
  void get_key(Table& table) {
    const std::string_view key = in_.text();
    const std::size_t held = table.size();
    auto& value = table.emplace_hint(table.end(), key, typename Table::mapped_type())->second;
    if (table.size() == held) in_.fail();
    get_value(value);
    if (value.empty()) in_.fail();
  }

  // A table within a table: the number of its keys, and then each.
  void get(NameTable<Def>& table) {
    for (std::uint32_t keys = in_.count(8); keys > 0 && !in_.failed(); --keys) get_key(table);
  }

  // A piece of a table: keys up to its end.
  template <class Table>
  void get_piece(Table& table) {
    while (in_.more()) get_key(table);
  }

 private:
  FileId file() { return FileId{in_.below(files_)}; }

  Reader& in_;
  std::uint32_t files_;
};

}  // namespace

void NameTables::encode(Writer& out) const {
  for (std::size_t piece = 0; piece < Pieces; ++piece) out.piece([&] { encode_piece(piece, out); });
}

void NameTables::encode_piece(std::size_t piece, Writer& out) const {
  std::size_t at = 0;  // the first piece of the table visited
  each_table([&](const auto table, std::size_t shares) {
    if (piece >= at && piece < at + shares) put_share(out, this->*table, piece - at, shares);
    at += shares;
  });
}

std::array<std::string_view, NameTables::Pieces> NameTables::pieces(Reader& in) {
  std::array<std::string_view, Pieces> pieces;
  for (std::string_view& piece : pieces) piece = in.text();
  return pieces;
}

bool NameTables::Reading::piece(std::size_t piece, std::string_view bytes) {
  std::size_t at = 0;  // the first piece of the table visited
  bool read = false;
  each_table([&](const auto table, std::size_t shares) {
    if (piece >= at && piece < at + shares) {
      const std::size_t share = piece - at;
      Reader in(bytes);
      TableReader(in, files_).get_piece((share == 0 ? tables_ : spares_[share - 1]).*table);
      read = in.done();
    }
    at += shares;
  });
  return read;
}

std::optional<NameTables> NameTables::Reading::joined() && {
  bool joined = true;
  each_table([&](const auto table, std::size_t shares) {
    for (std::size_t share = 1; share < shares && joined; ++share) {
      joined = append_share(tables_.*table, spares_[share - 1].*table);
    }
  });
  if (!joined) return std::nullopt;
  return std::move(tables_);
}

}  // namespace vlog_semantic::workspace
