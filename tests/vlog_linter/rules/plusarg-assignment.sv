=== a test
initial if («$test$plusargs»("trace")) x = 1;
//! `$test$plusargs` matches by prefix; use `$value$plusargs` and read the value
=== a read of the value
initial if ($value$plusargs("trace=%d", x)) ;
