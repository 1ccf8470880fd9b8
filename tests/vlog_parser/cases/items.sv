(* a *) (* b *) wire w; // c
//= DataDecl(wire Declarator(w)) <<(* a *)>> <<(* b *)>> trailing_comment=// c
