=== the whole name must fit
package p;
  typedef enum {A} «State_e»;
//! enum `State_e` is not lower_snake_case ending in `_e` or `_t`
  typedef enum {B} «_state_e»;
  typedef enum {C} «state_e2»;
endpackage
=== a pattern of the project's
--- option style_regex = "e_\w+"
typedef enum {A} e_state;
typedef enum {B} «state_e»;
//! enum `state_e` does not match `e_\w+`
=== what fits or is no enum typedef
typedef enum {A} state_e;
typedef enum {B} state_t;
typedef struct { int a; } Foo;
enum {C} Anonymous;
