-- The card search table keeps names and phones only; card numbers and serials get their
-- own table, used for texts with letters (texts without go through the ordinary indexes).
drop trigger if exists t_fkb_search_ai;
drop trigger if exists t_fkb_search_ad;
drop trigger if exists t_fkb_search_au;
drop table if exists t_fkb_search;
create virtual table t_fkb_search using fts5(xm, lxdh, content='t_fkb', content_rowid='iid', tokenize='trigram');
create trigger t_fkb_search_ai after insert on t_fkb begin insert into t_fkb_search(rowid, xm, lxdh) values (new.iid, new.xm, new.lxdh); end;
create trigger t_fkb_search_ad after delete on t_fkb begin insert into t_fkb_search(t_fkb_search, rowid, xm, lxdh) values ('delete', old.iid, old.xm, old.lxdh); end;
create trigger t_fkb_search_au after update of iid, xm, lxdh on t_fkb begin insert into t_fkb_search(t_fkb_search, rowid, xm, lxdh) values ('delete', old.iid, old.xm, old.lxdh); insert into t_fkb_search(rowid, xm, lxdh) values (new.iid, new.xm, new.lxdh); end;
create virtual table if not exists t_fkb_number_search using fts5(tjkh, kbh, content='t_fkb', content_rowid='iid', tokenize='trigram');
create trigger if not exists t_fkb_number_search_ai after insert on t_fkb begin insert into t_fkb_number_search(rowid, tjkh, kbh) values (new.iid, new.tjkh, new.kbh); end;
create trigger if not exists t_fkb_number_search_ad after delete on t_fkb begin insert into t_fkb_number_search(t_fkb_number_search, rowid, tjkh, kbh) values ('delete', old.iid, old.tjkh, old.kbh); end;
create trigger if not exists t_fkb_number_search_au after update of iid, tjkh, kbh on t_fkb begin insert into t_fkb_number_search(t_fkb_number_search, rowid, tjkh, kbh) values ('delete', old.iid, old.tjkh, old.kbh); insert into t_fkb_number_search(rowid, tjkh, kbh) values (new.iid, new.tjkh, new.kbh); end;
insert into t_fkb_search(t_fkb_search) values('rebuild');
insert into t_fkb_number_search(t_fkb_number_search) values('rebuild');
delete from schema_version;
insert into schema_version (version) values (4);
