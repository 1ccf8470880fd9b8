// The name tables as an index image keeps them: each table as its keys in ascending order, each with its list.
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

void put(Writer& out, const NameMap<NameTable<Def>>& owners) {
  out.u32(static_cast<std::uint32_t>(owners.size()));
  for (const auto& [owner, table] : owners) {
    out.text(owner);
    put(out, table);
  }
}

// Every table, in the order an image keeps them.
template <class Tables, class Visit>
void each_table(Tables& tables, Visit visit) {
  visit(tables.units);
  visit(tables.members);
  visit(tables.hier_members);
  visit(tables.owners);
  visit(tables.instantiations);
  visit(tables.inheritance);
  visit(tables.bases);
  visit(tables.reexports);
  visit(tables.defines);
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

  // The keys were written in ascending order, so each goes in at the end. No key comes twice and no list is empty.
  template <class Entry>
  void get(NameTable<Entry>& table) {
    for (std::uint32_t keys = in_.count(8); keys > 0 && !in_.failed(); --keys) {
      const std::string_view key = in_.text();
      const std::uint32_t size = in_.count(4);
      const std::size_t held = table.size();
      std::vector<Entry>& list = table.emplace_hint(table.end(), key, std::vector<Entry>())->second;
      if (size == 0 || table.size() == held) in_.fail();
      list.reserve(size);
      for (std::uint32_t entry = 0; entry < size && !in_.failed(); ++entry) add(list);
    }
  }

  void get(NameMap<NameTable<Def>>& owners) {
    for (std::uint32_t keys = in_.count(8); keys > 0 && !in_.failed(); --keys) {
      const std::string_view owner = in_.text();
      const std::size_t held = owners.size();
      NameTable<Def>& table = owners.emplace_hint(owners.end(), owner, NameTable<Def>())->second;
      if (owners.size() == held) in_.fail();
      get(table);
      if (table.empty()) in_.fail();
    }
  }

 private:
  FileId file() { return FileId{in_.below(files_)}; }

  Reader& in_;
  std::uint32_t files_;
};

}  // namespace

void NameTables::encode(Writer& out) const {
  each_table(*this, [&](const auto& table) { out.piece([&] { put(out, table); }); });
}

std::array<std::string_view, NameTables::Pieces> NameTables::pieces(Reader& in) {
  std::array<std::string_view, Pieces> pieces;
  for (std::string_view& piece : pieces) piece = in.text();
  return pieces;
}

bool NameTables::decode_piece(std::size_t piece, std::string_view bytes, std::uint32_t files) {
  std::size_t at = 0;
  bool read = false;
  each_table(*this, [&](auto& table) {
    if (at++ != piece) return;
    Reader in(bytes);
    TableReader(in, files).get(table);
    read = in.done();
  });
  return read;
}

}  // namespace vlog_semantic::workspace
