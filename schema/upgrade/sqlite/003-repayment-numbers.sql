-- Every repayment number ever given, kept after a reversal so that no number is given
-- twice, and what each repayment paid on each line, so that its reversal gives back exactly
-- that. Repayments stored before keep only their line ids in x_hkb.bz.
create table if not exists x_hkdh (
  iid integer primary key autoincrement,
  zddh TEXT not null
);
create unique index if not exists ux_x_hkdh_zddh on x_hkdh (zddh);
create table if not exists x_hkmx (
  iid integer primary key autoincrement,
  zddh TEXT not null,
  mxid integer not null,
  je REAL
);
create index if not exists ix_x_hkmx_zddh on x_hkmx (zddh);
delete from schema_version;
insert into schema_version (version) values (3);
