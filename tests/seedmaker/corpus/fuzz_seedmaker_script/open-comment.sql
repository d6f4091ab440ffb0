-- c
/* open
