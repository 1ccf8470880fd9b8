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

class TableReader {
 public:
  TableReader(Reader& in, std::uint32_t files) : in_(in), files_(files) {}

  void get(TextRange& range) {
    range.start = in_.u32();
    range.end = in_.u32();
  }

  void get(vlog_parser::Utf16Position& position) {
    position.line = in_.u32();
    position.character = in_.u32();
  }

  void get(EditorPositions& positions) {
    get(positions.name_start);
    get(positions.name_end);
    get(positions.start);
    get(positions.end);
  }

  void get(DeclSite& site) {
    site.name = in_.text();
    get(site.name_range);
    get(site.range);
  }

  void get(Def& def) {
    def.file = file();
    const std::uint8_t kind = in_.u8();
    const std::uint8_t parts = in_.u8();
    if (kind >= SymbolKinds || (parts & ~AllDefParts) != 0) in_.fail();
    def.kind = static_cast<SymbolKind>(kind);
    get(def.name_range);
    get(def.range);
    if (parts & SecondRange) get(def.second_range.emplace());
    def.lines.line = in_.u32();
    if (parts & SecondLine) def.lines.second_line = in_.u32();
    if (parts & Positions) get(def.lines.positions.emplace());
    def.type_name = in_.text();
    def.interface_unknown = (parts & InterfaceUnknown) != 0;
  }

  void get(NameEntry& entry) {
    entry.file = file();
    entry.name = in_.text();
  }

  void get(InstantiationEdge& edge) {
    edge.file = file();
    get(edge.unit);
    get(edge.type_range);
    edge.instances.resize(in_.count(36));
    for (InstanceOccurrence& instance : edge.instances) {
      get(static_cast<DeclSite&>(instance));
      get(instance.positions);
    }
  }

  void get(InheritanceEdge& edge) {
    edge.file = file();
    get(static_cast<DeclSite&>(edge));
  }

  void get(InFile<Reexport>& reexport) {
    reexport.file = file();
    reexport.source = in_.text();
    reexport.name = in_.text();
  }

  void get(DefineEntry& entry) {
    entry.file = file();
    entry.index = in_.u32();
  }

  // The keys were written in ascending order, so each goes in at the end. No list is empty.
  template <class Entry>
  void get(NameTable<Entry>& table) {
    for (std::uint32_t keys = in_.count(8); keys > 0 && !in_.failed(); --keys) {
      const std::string_view key = in_.text();
      std::vector<Entry> list(in_.count(4));
      if (list.empty()) in_.fail();
      for (Entry& entry : list) get(entry);
      table.emplace_hint(table.end(), key, std::move(list));
    }
  }

  void get(NameMap<NameTable<Def>>& owners) {
    for (std::uint32_t keys = in_.count(8); keys > 0 && !in_.failed(); --keys) {
      const std::string_view owner = in_.text();
      NameTable<Def> table;
      get(table);
      if (table.empty()) in_.fail();
      owners.emplace_hint(owners.end(), owner, std::move(table));
    }
  }

 private:
  FileId file() { return FileId{in_.below(files_)}; }

  Reader& in_;
  std::uint32_t files_;
};

}  // namespace

void NameTables::encode(Writer& out) const {
  put(out, units);
  put(out, members);
  put(out, hier_members);
  put(out, owners);
  put(out, instantiations);
  put(out, inheritance);
  put(out, bases);
  put(out, reexports);
  put(out, defines);
}

NameTables NameTables::decode(Reader& in, std::uint32_t files) {
  NameTables tables;
  TableReader reader(in, files);
  reader.get(tables.units);
  reader.get(tables.members);
  reader.get(tables.hier_members);
  reader.get(tables.owners);
  reader.get(tables.instantiations);
  reader.get(tables.inheritance);
  reader.get(tables.bases);
  reader.get(tables.reexports);
  reader.get(tables.defines);
  return tables;
}

}  // namespace vlog_semantic::workspace
