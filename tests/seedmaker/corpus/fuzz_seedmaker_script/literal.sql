INSERT INTO X VALUES ('
;
');
 go -- x
