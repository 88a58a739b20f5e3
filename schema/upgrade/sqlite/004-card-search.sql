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
-- Two-character searches, which have no trigram: the pairs of neighbouring characters of
-- each card's name and phone that hold a character beyond printable ASCII (the pairs of
-- Chinese names; a phone's digits make none), kept by triggers. t_fkb_pair_place numbers
-- the places of a value, up to 4096 characters.
create table if not exists t_fkb_pair_place (n integer primary key);
insert or ignore into t_fkb_pair_place (n) with recursive p(n) as (select 1 union all select n + 1 from p where n < 4096) select n from p;
create table if not exists t_fkb_pair (pair TEXT not null, iid integer not null, primary key (pair, iid)) without rowid;
create trigger if not exists t_fkb_pair_ai after insert on t_fkb begin insert or ignore into t_fkb_pair (pair, iid) select substr(v, n, 2), new.iid from (select new.xm as v union all select new.lxdh) join t_fkb_pair_place on n < length(v) where substr(v, n, 2) glob '*[^ -~]*'; end;
create trigger if not exists t_fkb_pair_ad after delete on t_fkb begin delete from t_fkb_pair where iid = old.iid and pair in (select substr(v, n, 2) from (select old.xm as v union all select old.lxdh) join t_fkb_pair_place on n < length(v)); end;
create trigger if not exists t_fkb_pair_au after update of iid, xm, lxdh on t_fkb begin delete from t_fkb_pair where iid = old.iid and pair in (select substr(v, n, 2) from (select old.xm as v union all select old.lxdh) join t_fkb_pair_place on n < length(v)); insert or ignore into t_fkb_pair (pair, iid) select substr(v, n, 2), new.iid from (select new.xm as v union all select new.lxdh) join t_fkb_pair_place on n < length(v) where substr(v, n, 2) glob '*[^ -~]*'; end;
insert or ignore into t_fkb_pair (pair, iid) select substr(v, n, 2), iid from (select iid, xm as v from t_fkb union all select iid, lxdh from t_fkb) join t_fkb_pair_place on n < length(v) where substr(v, n, 2) glob '*[^ -~]*';
delete from schema_version;
insert into schema_version (version) values (4);
