// Data types and declarations.
#pragma once

#include "vlog_parser/ast/expr.hpp"

namespace vlog_parser::ast {

enum class DimKind : std::uint8_t {
  Range,     // `[a:b]`, `[n]`, also `[$]` and `[int]`
  Unsized,   // `[]`
  Wildcard,  // `[*]`
};

struct Dim {
  DimKind kind = DimKind::Range;
  const Expr* left = nullptr;   // only in a Range
  const Expr* right = nullptr;  // optional
  Sparse<SegmentComments> comments;
  TextRange range;
};

struct EnumType;
struct StructType;

enum class VirtualInterface : std::uint8_t { No, Virtual, VirtualInterface };

// What a type may have besides its name, signing and dimensions: parameters, an enumeration or a structure, never
// two of them. Types are many, so it is one word, the part's address with the two bits below it telling which.
class TypeDetail {
 public:
  TypeDetail() = default;
  TypeDetail(const RawText* params) : TypeDetail(params, Params) {}
  TypeDetail(const EnumType* enum_type) : TypeDetail(enum_type, Enum) {}
  TypeDetail(const StructType* struct_type) : TypeDetail(struct_type, Struct) {}

  const RawText* params() const { return part<RawText>(Params); }
  const EnumType* enum_type() const { return part<EnumType>(Enum); }
  const StructType* struct_type() const { return part<StructType>(Struct); }
  bool empty() const { return bits_ == 0; }

 private:
  static constexpr std::uintptr_t Params = 1, Enum = 2, Struct = 3, Tags = 3;

  TypeDetail(const void* part, std::uintptr_t tag) : bits_(part ? reinterpret_cast<std::uintptr_t>(part) | tag : 0) {}

  template <class T>
  const T* part(std::uintptr_t tag) const {
    return (bits_ & Tags) == tag ? reinterpret_cast<const T*>(bits_ & ~Tags) : nullptr;
  }

  std::uintptr_t bits_ = 0;
};

// A type as written. Of its parameters, enumeration and structure at most one is present; the last two stand alone.
struct DataType {
  JoinedName name;  // optional; a keyword such as `logic` has no segments
  TypeDetail detail;
  TextRange range;  // when nothing is written: empty, at the token where the type was sought
  PackedList<Dim> packed_dims;
  Kw keyword = Kw::None;  // optional: the name, when it is a reserved word
  Kw signing = Kw::None;  // optional
  VirtualInterface virtual_interface = VirtualInterface::No;

  const RawText* params() const { return detail.params(); }               // optional: `#(8, T)`
  const EnumType* enum_type() const { return detail.enum_type(); }        // optional
  const StructType* struct_type() const { return detail.struct_type(); }  // optional

  bool is_user_defined() const { return !name.segments.empty(); }
  // Nothing at all is written, not even a dimension.
  bool is_implicit() const {
    return name.text.empty() && detail.empty() && packed_dims.empty() && signing == Kw::None &&
           virtual_interface == VirtualInterface::No;
  }
};

// What a declarator seldom has: dimensions of its own, and comments beside its `=`.
struct DeclaratorExtras {
  List<Dim> dims;
  LabelComments eq_comments;

  bool empty() const { return dims.empty() && eq_comments.empty(); }
};

// `name [dims] = init`. Few names have dimensions of their own or comments beside the `=`, so those cost one null
// word while they are absent.
struct Declarator {
  Meta meta;
  Name name;
  Sparse<DeclaratorExtras> extras;
  const Expr* init = nullptr;  // optional
  TextRange range;

  List<Dim> dims() const { return extras->dims; }
  const LabelComments& eq_comments() const { return extras->eq_comments; }
};

struct EnumMember {
  Meta meta;
  Name name;
  List<Dim> dims;
  Sparse<LabelComments> eq_comments;
  const Expr* value = nullptr;  // optional
  TextRange range;
  bool comma = false;
};

struct EnumType {
  Comments after_enum;
  const DataType* base = nullptr;  // optional
  Comments before_brace;
  List<EnumMember> members;
  List<ListDirective> directives;
  Comments closing;
};

struct StructMember {
  Meta meta;
  List<Qualifier> qualifiers;
  DataType ty;
  List<Declarator> declarators;
  TextRange range;
};

struct StructType {
  Kw keyword = Kw::None;         // `struct` or `union`
  Sparse<ArgComments> comments;  // after the keyword, `tagged`, `packed` and the signing
  Kw signing = Kw::None;         // optional
  List<StructMember> members;
  List<ListDirective> directives;  // between members, each with the index of the member that it precedes
  Comments closing;
  bool tagged = false;
  bool packed = false;
};

static_assert(alignof(RawText) > 3 && alignof(EnumType) > 3 && alignof(StructType) > 3,
              "a type's detail keeps its tag in the low bits of the part's address");

// `(strong0, weak1)`
struct DriveStrength {
  Kw first = Kw::None;
  Kw second = Kw::None;              // optional
  Sparse<SegmentComments> comments;  // the separator is the comma
};

struct NetDelay {
  Comments before_hash, after_hash;
  const Expr* value = nullptr;
  bool after_type = false;  // `wire [7:0] #2 w`, not `wire #2 [7:0] w`
};

// What a net or variable declaration seldom has besides its type and names.
struct DataDeclExtras {
  const DriveStrength* strength = nullptr;  // optional
  const NetDelay* delay = nullptr;          // optional
  List<Qualifier> qualifiers;

  bool empty() const { return !strength && !delay && qualifiers.empty(); }
};

// A net or variable declaration. A generated file has hundreds of thousands of them, and nearly all are a type and
// names alone, so the rest is held apart and costs a null pointer when nothing of it is written.
struct DataDecl {
  Sparse<DataDeclExtras> extras;
  DataType ty;
  PackedList<Declarator> declarators;
  Kw net_type = Kw::None;  // optional

  const DriveStrength* strength() const { return extras->strength; }  // optional
  const NetDelay* delay() const { return extras->delay; }             // optional
  List<Qualifier> qualifiers() const { return extras->qualifiers; }
};

static_assert(sizeof(Declarator) == 56 && sizeof(DataType) == 72 && sizeof(DataDecl) == 96,
              "a declaration's lists lie beside its small fields");

// `input wire [7:0] a, b;` in a body
struct PortDecl {
  Kw direction = Kw::None;
  Comments after_direction;
  Kw net_type = Kw::None;  // optional; may be `var`
  DataType ty;
  List<Declarator> declarators;
};

struct ParamDecl {
  Kw keyword = Kw::None;  // `parameter`, `localparam` or `specparam`
  Comments comments;      // after the keyword
  DataType ty;
  List<Declarator> declarators;
  bool is_type = false;
};

// `typedef name;` has an implicit type, and so has `typedef class name;`.
struct Typedef {
  Comments after_typedef;
  DataType ty;
  Comments before_name;
  Name name;
  List<Dim> dims;
  Comments before_semi;
  bool forward_class = false;
};

// `package::item`; either may be `*`.
struct ImportPath {
  Name package;
  Name item;
};

struct Import {
  List<ImportPath> paths;
};

// A formal argument of a task, function, `let`, property, sequence, covergroup or production.
struct TfArg {
  Kw direction = Kw::None;  // optional
  bool const_ref = false;   // `const` stands before the direction `ref`
  Comments const_ref_comments;
  Comments after_direction;
  DataType data_type;
  Comments before_name;
  Name name;  // empty where a prototype omits it
  List<Dim> dims;
  Sparse<LabelComments> default_comments;
  const Expr* default_value = nullptr;  // optional
  TextRange range;
};

struct TfPorts {
  bool has_parens = false;
  List<ListElem<TfArg>> args;
  Comments empty_comments;  // inside an empty `()`
};

// The header of a task or function.
struct TfPrototype {
  bool is_task = false;
  Comments keyword_comments;
  List<Qualifier> lifetime;
  const DataType* return_type = nullptr;  // optional
  Comments name_comments;
  List<ScopeSeg> scope;
  Name name;
  Comments paren_comments;
  TfPorts ports;
};

// `import "DPI-C" context c_name =`
struct DpiImport {
  std::string_view spec;      // with its quotes
  std::string_view property;  // optional: "pure" or "context"
  std::optional<Name> c_name;
};

struct Subroutine {
  List<Qualifier> qualifiers;
  const DpiImport* dpi = nullptr;  // optional
  TfPrototype header;
  Comments semi_comments;
  List<Stmt> body;
  Comments end_comments;
  Label end_label;
  bool is_prototype = false;
  bool end_semi = false;  // a `;` follows the end keyword
};

struct FunctionDecl : Subroutine {};
struct TaskDecl : Subroutine {};

// `let name(ports) = value;`
struct LetDecl {
  Comments let_comments;
  Name name;
  TfPorts ports;
  Sparse<LabelComments> eq_comments;
  const Expr* value = nullptr;
  Comments semi_comments;
};

}  // namespace vlog_parser::ast
