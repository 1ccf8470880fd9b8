=== the default list
initial x = «$random» + «$dist_t»(s, 1) + «$psprintf»("") + «$srandom»(1);
//! `$random` is forbidden; use `$urandom`
//! `$dist_t` is forbidden; use `$urandom`
//! `$psprintf` is forbidden; use `$sformatf`
//! `$srandom` is forbidden; use `process::self().srandom()`
=== a list of the project's replaces it
--- option symbols = ["$stop", "finish"]
initial begin x = $random; «$stop»; $finish; end
//! `$stop` is forbidden by this project's settings
=== other names
initial x = $urandom + $Random + "$random";
