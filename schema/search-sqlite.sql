-- Substring search of the card and item pickers: FTS5 trigram tables over the searched
-- columns, kept in step with their tables by triggers. A search narrows the rows through
-- the index and then applies its own LIKE conditions, so the result is the plain query's.
-- The card's names and phones have their own table: a search for digits reads their
-- postings alone and finds card numbers and serials through the ordinary indexes, since
-- every card number shares its leading digits and those postings are long.
create virtual table t_fkb_search using fts5(xm, lxdh, content='t_fkb', content_rowid='iid', tokenize='trigram');
create trigger t_fkb_search_ai after insert on t_fkb begin insert into t_fkb_search(rowid, xm, lxdh) values (new.iid, new.xm, new.lxdh); end;
create trigger t_fkb_search_ad after delete on t_fkb begin insert into t_fkb_search(t_fkb_search, rowid, xm, lxdh) values ('delete', old.iid, old.xm, old.lxdh); end;
create trigger t_fkb_search_au after update of iid, xm, lxdh on t_fkb begin insert into t_fkb_search(t_fkb_search, rowid, xm, lxdh) values ('delete', old.iid, old.xm, old.lxdh); insert into t_fkb_search(rowid, xm, lxdh) values (new.iid, new.xm, new.lxdh); end;
create virtual table t_fkb_number_search using fts5(tjkh, kbh, content='t_fkb', content_rowid='iid', tokenize='trigram');
create trigger t_fkb_number_search_ai after insert on t_fkb begin insert into t_fkb_number_search(rowid, tjkh, kbh) values (new.iid, new.tjkh, new.kbh); end;
create trigger t_fkb_number_search_ad after delete on t_fkb begin insert into t_fkb_number_search(t_fkb_number_search, rowid, tjkh, kbh) values ('delete', old.iid, old.tjkh, old.kbh); end;
create trigger t_fkb_number_search_au after update of iid, tjkh, kbh on t_fkb begin insert into t_fkb_number_search(t_fkb_number_search, rowid, tjkh, kbh) values ('delete', old.iid, old.tjkh, old.kbh); insert into t_fkb_number_search(rowid, tjkh, kbh) values (new.iid, new.tjkh, new.kbh); end;
-- Two-character searches, which have no trigram: the pairs of neighbouring characters of
-- each card's name and phone that hold a character beyond printable ASCII (the pairs of
-- Chinese names; a phone's digits make none), kept by triggers. t_fkb_pair_place numbers
-- the places of a value, up to 4096 characters.
create table t_fkb_pair_place (n integer primary key);
insert into t_fkb_pair_place (n) with recursive p(n) as (select 1 union all select n + 1 from p where n < 4096) select n from p;
create table t_fkb_pair (pair TEXT not null, iid integer not null, primary key (pair, iid)) without rowid;
create trigger t_fkb_pair_ai after insert on t_fkb begin insert or ignore into t_fkb_pair (pair, iid) select substr(v, n, 2), new.iid from (select new.xm as v union all select new.lxdh) join t_fkb_pair_place on n < length(v) where substr(v, n, 2) glob '*[^ -~]*'; end;
create trigger t_fkb_pair_ad after delete on t_fkb begin delete from t_fkb_pair where iid = old.iid and pair in (select substr(v, n, 2) from (select old.xm as v union all select old.lxdh) join t_fkb_pair_place on n < length(v)); end;
create trigger t_fkb_pair_au after update of iid, xm, lxdh on t_fkb begin delete from t_fkb_pair where iid = old.iid and pair in (select substr(v, n, 2) from (select old.xm as v union all select old.lxdh) join t_fkb_pair_place on n < length(v)); insert or ignore into t_fkb_pair (pair, iid) select substr(v, n, 2), new.iid from (select new.xm as v union all select new.lxdh) join t_fkb_pair_place on n < length(v) where substr(v, n, 2) glob '*[^ -~]*'; end;
create virtual table t_jcxmb_search using fts5(tjmc, pyzjh, content='t_jcxmb', content_rowid='iid', tokenize='trigram');
create trigger t_jcxmb_search_ai after insert on t_jcxmb begin insert into t_jcxmb_search(rowid, tjmc, pyzjh) values (new.iid, new.tjmc, new.pyzjh); end;
create trigger t_jcxmb_search_ad after delete on t_jcxmb begin insert into t_jcxmb_search(t_jcxmb_search, rowid, tjmc, pyzjh) values ('delete', old.iid, old.tjmc, old.pyzjh); end;
create trigger t_jcxmb_search_au after update of iid, tjmc, pyzjh on t_jcxmb begin insert into t_jcxmb_search(t_jcxmb_search, rowid, tjmc, pyzjh) values ('delete', old.iid, old.tjmc, old.pyzjh); insert into t_jcxmb_search(rowid, tjmc, pyzjh) values (new.iid, new.tjmc, new.pyzjh); end;
