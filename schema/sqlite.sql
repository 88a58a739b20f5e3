-- Main database. Types are written as tokens that ./generate turns into each engine's own.
-- Money is double precision on every engine, so a value comes back unchanged through a double.

-- Issued exam cards, the card accounts: one row per card number.
create table t_fkb (
  iid integer primary key autoincrement,
  tjkh TEXT not null,
  kbh TEXT,
  xm TEXT,
  sfzh TEXT,
  lxdh TEXT,
  xb TEXT,
  nl TEXT,
  bkrq TEXT,
  dwmc TEXT,
  bzsm TEXT,
  lb TEXT,
  zczje REAL not null default 0, -- recharge total "充值金额": each recharge adds to it
  zxhje REAL not null default 0, -- charge total "消费金额": each card deduction adds to it
  ye REAL not null default 0 -- balance "卡余额" = zczje - zxhje, recomputed after each change of a total
);
create unique index ux_t_fkb_tjkh on t_fkb (tjkh);
create index ix_t_fkb_kbh on t_fkb (kbh);

-- Card stock: the card numbers that may be issued, one row per number.
create table t_kwhb (
  iid integer primary key autoincrement,
  tjkh TEXT,
  kbh TEXT
);
create index ix_t_kwhb_tjkh on t_kwhb (tjkh);
create index ix_t_kwhb_kbh on t_kwhb (kbh);

-- Recharges, one row per recharge, never updated.
create table t_czb (
  iid integer primary key autoincrement,
  tjkh TEXT,
  kbh TEXT,
  xm TEXT,
  lxdh TEXT,
  czrq TEXT,
  kyye REAL, -- card balance before the recharge "卡中原金额", as the form showed it
  czje REAL, -- amount recharged "本次充值"
  kxye REAL, -- card balance after the recharge "卡中现余额", as the form showed it
  czy TEXT,
  bzsm TEXT
);
create index ix_t_czb_czrq on t_czb (czrq);
create index ix_t_czb_tjkh on t_czb (tjkh);

-- Exam charge sheets: one header row per sheet number.
create table t_xhhzb (
  iid integer primary key autoincrement,
  djh TEXT not null,
  drq TEXT,
  tjkh TEXT,
  kbh TEXT,
  xm TEXT,
  xb TEXT,
  nl TEXT,
  lxdh TEXT,
  dwmc TEXT,
  ysxm TEXT,
  bzsm TEXT,
  zje REAL, -- sheet total "体检合计金额"
  jyje REAL, -- card balance before the charge "消费前卡中余额"
  kzkkje REAL, -- amount taken from the card "卡中扣款金额"
  kxje REAL, -- card balance after the charge "卡中现余额"
  xjje REAL, -- cash tendered "现金金额"
  zlje REAL, -- change given back "找零金额"
  czy TEXT
);
create unique index ux_t_xhhzb_djh on t_xhhzb (djh);
create index ix_t_xhhzb_drq on t_xhhzb (drq);
create index ix_t_xhhzb_tjkh on t_xhhzb (tjkh);

-- Lines of the exam charge sheets (the local file has scratch lines under the same name).
create table t_xhmxb (
  iid integer primary key autoincrement,
  djh TEXT,
  drq TEXT,
  tjkh TEXT,
  kbh TEXT,
  xm TEXT,
  lxdh TEXT,
  xb TEXT,
  nl TEXT,
  dwmc TEXT,
  ysxm TEXT,
  xmmc TEXT,
  sl REAL,
  dj REAL, -- unit price "单价"
  je REAL, -- line amount "金额" = sl x dj
  czy TEXT,
  zdjh TEXT
);
create index ix_t_xhmxb_djh on t_xhmxb (djh);
create index ix_t_xhmxb_drq on t_xhmxb (drq);

-- Price list: exam items, and packages listed as items, one row per name.
create table t_jcxmb (
  iid integer primary key autoincrement,
  tjmc TEXT,
  pyzjh TEXT,
  je REAL, -- price "单价"
  lb TEXT,
  bzsm TEXT,
  sfxz INTEGER
);
create index ix_t_jcxmb_tjmc on t_jcxmb (tjmc);
create index ix_t_jcxmb_pyzjh on t_jcxmb (pyzjh);

-- Packages: one row per package name.
create table t_tchzb (
  iid integer primary key autoincrement,
  tcmc TEXT,
  tcje REAL, -- package price "价格"
  bzsm TEXT
);
create index ix_t_tchzb_tcmc on t_tchzb (tcmc);

-- Package contents: the items of each package.
create table t_tcmxb (
  iid integer primary key autoincrement,
  tcmc TEXT,
  xmmc TEXT,
  dj REAL -- item price "单价" when the package was saved
);
create index ix_t_tcmxb_tcmc on t_tcmxb (tcmc);

-- Doctors.
create table jf_ygb (
  iid integer primary key autoincrement,
  ygxm TEXT,
  pyzjh TEXT,
  lxdh TEXT,
  bzsm TEXT
);
create index ix_jf_ygb_ygxm on jf_ygb (ygxm);

-- Operators: the code dm is the login name and the key.
-- pd holds a password hash (libsodium's crypto_pwhash_str is at most 128 bytes).
create table userk (
  dm TEXT not null primary key,
  loginuser TEXT,
  pd TEXT,
  grant1 TEXT,
  userid TEXT,
  yfjejx REAL -- not used by the program
);

-- Operator rights: one row per operator code and granted menu entry.
create table yhqxb (
  iid integer primary key autoincrement,
  loginuser TEXT,
  funcename TEXT,
  funccname TEXT
);
create index ix_yhqxb_loginuser on yhqxb (loginuser);

-- Catalogue of the top menus that rights can grant.
create table fcd (
  iid integer primary key autoincrement,
  ownerename TEXT,
  ownercname TEXT
);

-- Catalogue of the menu items that rights can grant.
create table scd (
  iid integer primary key autoincrement,
  ownerename TEXT,
  funcename TEXT,
  funccname TEXT
);
create index ix_scd_ownerename on scd (ownerename);

-- Student fee documents: one header row per document number.
create table s_sfhzb (
  iid integer primary key autoincrement,
  djh TEXT,
  drq TEXT,
  xqmc TEXT,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  xsbh TEXT,
  xsxm TEXT,
  lxdh TEXT,
  zdj REAL, -- document total "总金额"
  zyhje REAL, -- discount "优惠金额(减免)"
  zyhhje REAL, -- total after discount "优惠后金额"
  zysfje REAL, -- paid "已收费金额"
  zwsfje REAL, -- unpaid "未收费金额"
  skr TEXT,
  kpr TEXT,
  bzsm TEXT,
  sfrq TEXT,
  sfxz INTEGER,
  djlx TEXT,
  zdjh TEXT
);
create index ix_s_sfhzb_djh on s_sfhzb (djh);
create index ix_s_sfhzb_drq on s_sfhzb (drq);

-- Lines of the student fee documents.
create table s_sfmxb (
  iid integer primary key autoincrement,
  djh TEXT,
  drq TEXT,
  xqmc TEXT,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  xsbh TEXT,
  xsxm TEXT,
  lxdh TEXT,
  xmmc TEXT,
  dj REAL, -- standard price "标准价"
  yhje REAL, -- discount "优惠金额(减免)"
  yhhje REAL, -- amount after discount "优惠后金额"
  ysfje REAL, -- paid "已收费金额"
  wsfje REAL, -- unpaid "未收费金额"
  skr TEXT,
  kpr TEXT,
  bzsm TEXT,
  sfrq TEXT,
  sfxz INTEGER,
  zdjh TEXT
);
create index ix_s_sfmxb_djh on s_sfmxb (djh);

-- Lookup lists of the fee documents (schools, grades, classes, terms): bz names the list.
create table s_fzb (
  iid integer primary key autoincrement,
  bz TEXT,
  nr TEXT
);
create index ix_s_fzb_bz on s_fzb (bz);

-- Fee items of each class.
create table s_bjsfxmb (
  iid integer primary key autoincrement,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  xmmc TEXT,
  dj REAL -- standard price of the fee item
);
create index ix_s_bjsfxmb_class on s_bjsfxmb (xxmc, njmc, bjmc);

-- Arrears repayments: one row per repayment number.
create table x_hkb (
  iid integer primary key autoincrement,
  zddh TEXT not null,
  sgdh TEXT,
  qkdh TEXT,
  zy TEXT,
  hkje REAL, -- amount repaid "还款金额"
  djrq TEXT,
  czy TEXT,
  lxdh TEXT,
  xsxm TEXT,
  xsbh TEXT,
  bz TEXT,
  skr TEXT
);
create unique index ux_x_hkb_zddh on x_hkb (zddh);
create index ix_x_hkb_qkdh on x_hkb (qkdh);

-- Every repayment number ever given, kept after a reversal so that no number is given twice.
create table x_hkdh (
  iid integer primary key autoincrement,
  zddh TEXT not null
);
create unique index ux_x_hkdh_zddh on x_hkdh (zddh);

-- What each stored repayment paid on each line, so that its reversal gives back exactly that.
create table x_hkmx (
  iid integer primary key autoincrement,
  zddh TEXT not null,
  mxid integer not null,
  je REAL -- amount this repayment paid on the fee line mxid
);
create index ix_x_hkmx_zddh on x_hkmx (zddh);

-- Remembered summary phrases of the repayments.
create table x_zyb (
  iid integer primary key autoincrement,
  zymc TEXT
);
create index ix_x_zyb_zymc on x_zyb (zymc);

-- Tables that only the system initialisation empties: nothing else reads or writes them.

-- Names with remarks.
create table t_gsb (
  iid integer primary key autoincrement,
  mc TEXT,
  bzsm TEXT
);

-- Names with remarks.
create table t_jgsb (
  iid integer primary key autoincrement,
  mc TEXT,
  bzsm TEXT
);

-- Items with amounts, by document number.
create table jf_xhgmb (
  iid integer primary key autoincrement,
  djh TEXT,
  xmmc TEXT,
  je REAL -- amount of the item
);

-- Refunds by document number.
create table x_tkb (
  iid integer primary key autoincrement,
  djh TEXT,
  tkje REAL, -- refund amount
  tkrq TEXT
);

-- Students with their school, grade and class.
create table s_xsb (
  iid integer primary key autoincrement,
  xsbh TEXT,
  xsxm TEXT,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  lxdh TEXT
);

-- The number of the last upgrade step (schema/upgrade/<engine>/NNN-*.sql) this database has
-- had. A database made from this file is current: when a step is added, this file gets its
-- change too and the number here goes up with it.
create table schema_version (
  version integer not null
);
insert into schema_version (version) values (5);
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
