-- FTS5 trigram tables for the card and item pickers' substring searches, kept in step with
-- their tables by triggers, and filled from the rows already there.
create virtual table if not exists t_fkb_search using fts5(tjkh, kbh, xm, lxdh, content='t_fkb', content_rowid='iid', tokenize='trigram');
create trigger if not exists t_fkb_search_ai after insert on t_fkb begin insert into t_fkb_search(rowid, tjkh, kbh, xm, lxdh) values (new.iid, new.tjkh, new.kbh, new.xm, new.lxdh); end;
create trigger if not exists t_fkb_search_ad after delete on t_fkb begin insert into t_fkb_search(t_fkb_search, rowid, tjkh, kbh, xm, lxdh) values ('delete', old.iid, old.tjkh, old.kbh, old.xm, old.lxdh); end;
create trigger if not exists t_fkb_search_au after update of iid, tjkh, kbh, xm, lxdh on t_fkb begin insert into t_fkb_search(t_fkb_search, rowid, tjkh, kbh, xm, lxdh) values ('delete', old.iid, old.tjkh, old.kbh, old.xm, old.lxdh); insert into t_fkb_search(rowid, tjkh, kbh, xm, lxdh) values (new.iid, new.tjkh, new.kbh, new.xm, new.lxdh); end;
create virtual table if not exists t_jcxmb_search using fts5(tjmc, pyzjh, content='t_jcxmb', content_rowid='iid', tokenize='trigram');
create trigger if not exists t_jcxmb_search_ai after insert on t_jcxmb begin insert into t_jcxmb_search(rowid, tjmc, pyzjh) values (new.iid, new.tjmc, new.pyzjh); end;
create trigger if not exists t_jcxmb_search_ad after delete on t_jcxmb begin insert into t_jcxmb_search(t_jcxmb_search, rowid, tjmc, pyzjh) values ('delete', old.iid, old.tjmc, old.pyzjh); end;
create trigger if not exists t_jcxmb_search_au after update of iid, tjmc, pyzjh on t_jcxmb begin insert into t_jcxmb_search(t_jcxmb_search, rowid, tjmc, pyzjh) values ('delete', old.iid, old.tjmc, old.pyzjh); insert into t_jcxmb_search(rowid, tjmc, pyzjh) values (new.iid, new.tjmc, new.pyzjh); end;
insert into t_fkb_search(t_fkb_search) values('rebuild');
insert into t_jcxmb_search(t_jcxmb_search) values('rebuild');
create table if not exists schema_version (version integer not null);
delete from schema_version;
insert into schema_version (version) values (2);
