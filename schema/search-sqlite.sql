
-- Substring search of the card and item pickers: FTS5 trigram tables over the searched
-- columns, kept in step with their tables by triggers. A search narrows the rows through
-- the index and then applies its own LIKE conditions, so the result is the plain query's.
create virtual table t_fkb_search using fts5(tjkh, kbh, xm, lxdh, content='t_fkb', content_rowid='iid', tokenize='trigram');
create trigger t_fkb_search_ai after insert on t_fkb begin insert into t_fkb_search(rowid, tjkh, kbh, xm, lxdh) values (new.iid, new.tjkh, new.kbh, new.xm, new.lxdh); end;
create trigger t_fkb_search_ad after delete on t_fkb begin insert into t_fkb_search(t_fkb_search, rowid, tjkh, kbh, xm, lxdh) values ('delete', old.iid, old.tjkh, old.kbh, old.xm, old.lxdh); end;
create trigger t_fkb_search_au after update of iid, tjkh, kbh, xm, lxdh on t_fkb begin insert into t_fkb_search(t_fkb_search, rowid, tjkh, kbh, xm, lxdh) values ('delete', old.iid, old.tjkh, old.kbh, old.xm, old.lxdh); insert into t_fkb_search(rowid, tjkh, kbh, xm, lxdh) values (new.iid, new.tjkh, new.kbh, new.xm, new.lxdh); end;
create virtual table t_jcxmb_search using fts5(tjmc, pyzjh, content='t_jcxmb', content_rowid='iid', tokenize='trigram');
create trigger t_jcxmb_search_ai after insert on t_jcxmb begin insert into t_jcxmb_search(rowid, tjmc, pyzjh) values (new.iid, new.tjmc, new.pyzjh); end;
create trigger t_jcxmb_search_ad after delete on t_jcxmb begin insert into t_jcxmb_search(t_jcxmb_search, rowid, tjmc, pyzjh) values ('delete', old.iid, old.tjmc, old.pyzjh); end;
create trigger t_jcxmb_search_au after update of iid, tjmc, pyzjh on t_jcxmb begin insert into t_jcxmb_search(t_jcxmb_search, rowid, tjmc, pyzjh) values ('delete', old.iid, old.tjmc, old.pyzjh); insert into t_jcxmb_search(rowid, tjmc, pyzjh) values (new.iid, new.tjmc, new.pyzjh); end;
