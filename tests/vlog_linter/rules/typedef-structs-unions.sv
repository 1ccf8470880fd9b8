=== structs and unions
struct packed { logic a; } «s»;
//! `s` is declared with an anonymous struct; name it with `typedef`
union { struct { int a; } inner; } «u»;
//! `u` is declared with an anonymous union; name it with `typedef`
=== nested ones on request
--- option allow_anonymous_nested = false
typedef struct { struct { union { int a; } «deep»; } «one», «two»; } t;
=== nested ones by default
typedef struct { struct { int a; } inner; } t;
